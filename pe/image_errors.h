#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "exception.h"

// A program file that is not what it must be: not a PE image, or a field
// or resource tree that cannot be read or written. The message leaves the
// file's name to the caller.
class EImageError : public Exception {
public:
    explicit EImageError(std::string message) : Exception("EImageError", std::move(message)) {}
};

// Each failure's text is built here and nowhere else. `what` is a noun
// phrase that names the field or range read, such as "the COFF header".

EImageError OutsideTheFile(const std::string& what);

// The headers.
EImageError NoMzHeader();
EImageError NoPeSignature();
EImageError UnknownOptionalHeader();
EImageError OptionalHeaderTooShort();
EImageError AlignmentNotPowerOfTwo();
EImageError DirectoriesOutsideOptionalHeader();

// The resource tree, read and laid out.
EImageError DirectoryReachedTwice();
EImageError TreeNotThreeLevels();
EImageError LanguageIsAName();
EImageError OutsideTheResourceSection(const std::string& what);
EImageError ResourceNumberTooLarge();
EImageError TwoResourcesUnderOneKey(const std::string& type, const std::string& name, std::uint16_t language);
EImageError ResourceNameTooLong();
EImageError ResourcesDoNotFit();
EImageError NoEarlierBytesToShare(const std::string& name);

// The resource section's rewrite.
EImageError NoResourceSection();
EImageError SectionCannotMove(const std::string& section);
EImageError ProgramIsSigned();
EImageError DirectoryInOrAfterResources(int index);
EImageError DataAfterLastSection();
EImageError HasCoffSymbolTable();
EImageError ResourcesNotFollowedByNextSection();
EImageError ImageOver4GiB();
EImageError ResourceNotWrittenWhole(const std::string& name);

// The version information.
EImageError VersionNestsTooDeep();
EImageError VersionBlockOutsideParent();
EImageError VersionKeyNotTerminated();
EImageError VersionValueOutsideBlock();
EImageError VersionInfoTooLong();
EImageError NoFixedVersion();
EImageError VersionStringTooLong(const std::string& key);
EImageError NoVersionString(const std::string& key);

// The icon file and group.
EImageError NotAnIconFile();
EImageError IconFileHoldsNoImage();
EImageError NoIconGroup(const std::string& group);

// A text given for a resource.
EImageError NotUtf8(const std::string& text);

// The signature: an element of its DER missing, with a length that cannot
// be read, or longer than what holds it; then the fixed faults.
EImageError SignatureElementMissing(const std::string& what);
EImageError SignatureLengthUnreadable(const std::string& what);
EImageError SignatureElementOverruns(const std::string& what);
EImageError FirstCertificateLengthWrong();
EImageError NotPkcs7Signature();
EImageError NotSignedData();
EImageError NotSpcIndirectData();
EImageError CertificateTableMisplaced();
