#include "image_errors.h"

namespace {

EImageError SignatureUnreadable(const std::string& detail) {
    return EImageError("the signature cannot be read: " + detail);
}

}  // namespace

EImageError OutsideTheFile(const std::string& what) {
    return EImageError(what + " lies outside the file");
}

EImageError NoMzHeader() {
    return EImageError("not a Windows program (no MZ header)");
}

EImageError NoPeSignature() {
    return EImageError("not a Windows program (no PE signature)");
}

EImageError UnknownOptionalHeader() {
    return EImageError("unknown optional header");
}

EImageError OptionalHeaderTooShort() {
    return EImageError("the optional header is too short");
}

EImageError AlignmentNotPowerOfTwo() {
    return EImageError("an alignment is not a power of two");
}

EImageError DirectoriesOutsideOptionalHeader() {
    return EImageError("the data directories lie outside the optional header");
}

EImageError DirectoryReachedTwice() {
    return EImageError("a resource directory is reached twice");
}

EImageError TreeNotThreeLevels() {
    return EImageError("the resource tree does not have three levels");
}

EImageError LanguageIsAName() {
    return EImageError("a resource language is a name");
}

EImageError OutsideTheResourceSection(const std::string& what) {
    return EImageError(what + " lies outside the resource section");
}

EImageError ResourceNumberTooLarge() {
    return EImageError("a resource number is larger than 65535");
}

EImageError TwoResourcesUnderOneKey(const std::string& type, const std::string& name, std::uint16_t language) {
    return EImageError("two resources " + type + " " + name + " of language " + std::to_string(language));
}

EImageError ResourceNameTooLong() {
    return EImageError("a resource name is too long");
}

EImageError ResourcesDoNotFit() {
    return EImageError("the resources do not fit into an image");
}

EImageError NoEarlierBytesToShare(const std::string& name) {
    return EImageError("resource " + name + " names no earlier resource of its size to share the bytes of");
}

EImageError NoResourceSection() {
    return EImageError("no section begins with the resource directory");
}

EImageError SectionCannotMove(const std::string& section) {
    return EImageError("section " + section + " follows the resources and cannot be moved");
}

EImageError ProgramIsSigned() {
    return EImageError("the program is signed; sign it after its resources are written");
}

EImageError DirectoryInOrAfterResources(int index) {
    return EImageError("data directory " + std::to_string(index) + " lies in or after the resources");
}

EImageError DataAfterLastSection() {
    return EImageError("data follows the last section");
}

EImageError HasCoffSymbolTable() {
    return EImageError("the program has a COFF symbol table");
}

EImageError ResourcesNotFollowedByNextSection() {
    return EImageError("the resources are not followed by the next section's bytes");
}

EImageError ImageOver4GiB() {
    return EImageError("the image would exceed 4 GiB");
}

EImageError ResourceNotWrittenWhole(const std::string& name) {
    return EImageError("resource " + name + " was not written whole");
}

EImageError VersionNestsTooDeep() {
    return EImageError("the version information nests too deep");
}

EImageError VersionBlockOutsideParent() {
    return EImageError("a version block's length lies outside its parent");
}

EImageError VersionKeyNotTerminated() {
    return EImageError("a version block's key is not terminated");
}

EImageError VersionValueOutsideBlock() {
    return EImageError("a version value lies outside its block");
}

EImageError VersionInfoTooLong() {
    return EImageError("the version information is too long");
}

EImageError NoFixedVersion() {
    return EImageError("the version information has no fixed version");
}

EImageError VersionStringTooLong(const std::string& key) {
    return EImageError("the version string " + key + " is too long");
}

EImageError NoVersionString(const std::string& key) {
    return EImageError("the version information has no string " + key);
}

EImageError NotAnIconFile() {
    return EImageError("not an icon file");
}

EImageError IconFileHoldsNoImage() {
    return EImageError("the icon file holds no image");
}

EImageError NoIconGroup(const std::string& group) {
    return EImageError("the program has no icon group " + group);
}

EImageError NotUtf8(const std::string& text) {
    return EImageError("the text \"" + text + "\" is not UTF-8");
}

EImageError SignatureElementMissing(const std::string& what) {
    return SignatureUnreadable("no " + what);
}

EImageError SignatureLengthUnreadable(const std::string& what) {
    return SignatureUnreadable("the length of " + what);
}

EImageError SignatureElementOverruns(const std::string& what) {
    return SignatureUnreadable(what + " runs past its container");
}

EImageError FirstCertificateLengthWrong() {
    return SignatureUnreadable("the first certificate's length");
}

EImageError NotPkcs7Signature() {
    return SignatureUnreadable("the first certificate is not a PKCS#7 signature");
}

EImageError NotSignedData() {
    return SignatureUnreadable("it is not SignedData");
}

EImageError NotSpcIndirectData() {
    return SignatureUnreadable("the signed content is not SpcIndirectDataContent");
}

EImageError CertificateTableMisplaced() {
    return EImageError("the certificate table lies inside the headers or outside the file");
}
