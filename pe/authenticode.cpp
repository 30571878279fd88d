/*
 * Gets the two digests that show whether a signed image still has its signed bytes: the one
 * recorded in its signature and the one its present bytes give. ReadSignedImageDigest walks down
 * the nested DER with DerReader, where each Next returns an element's contents as a new reader and
 * moves the outer one past it, so the calls must follow the order of the encoding. ImageSha256
 * parses no DER and hashes the file around the parts that signing changes. Neither compares the
 * results.
 */
#include "authenticode.h"

#include "bounded_bytes.h"
#include "image_errors.h"
#include "sha256.h"

namespace {

constexpr std::uint16_t CertificateRevision = 0x0200;
constexpr std::uint16_t CertificatePkcsSignedData = 2;
constexpr std::uint32_t CertificateHeaderSize = 8;

constexpr std::uint8_t DerSequence = 0x30;
constexpr std::uint8_t DerSet = 0x31;
constexpr std::uint8_t DerInteger = 0x02;
constexpr std::uint8_t DerOctetString = 0x04;
constexpr std::uint8_t DerOid = 0x06;
// The context-specific wrapper [0] holds a whole element of its own, so each read of it is
// followed by a second Next for what is inside.
constexpr std::uint8_t DerExplicit0 = 0xA0;

// The DER of the OIDs' contents.
const std::vector<std::uint8_t> SignedDataOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const std::vector<std::uint8_t> SpcIndirectDataOid = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x04};
const std::vector<std::uint8_t> Sha256Oid = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};

// A run of DER bytes, read element by element from the front.
class DerReader {
public:
    // Holds pointers into the caller's bytes and copies nothing, so the buffer must outlive the
    // reader and every reader made from it.
    DerReader(const std::uint8_t* bytes, std::size_t size) : at_(bytes), left_(size) {}

    bool Empty() const { return left_ == 0; }

    // The next element, which must have the tag; its contents.
    DerReader Next(std::uint8_t tag, const char* what) {
        if (left_ < 2 || at_[0] != tag) {
            throw SignatureElementMissing(what);
        }
        std::size_t length = at_[1];
        std::size_t header = 2;
        // With the high bit set, the low seven bits count the length bytes that follow: 82 01 0A
        // has two, giving a length of 266 and a header of 4 bytes. A count of 0 would be the
        // indefinite form, which DER does not allow, and more than 4 is refused so that the length
        // fits in 32 bits.
        if (length & 0x80) {
            const std::size_t count = length & 0x7F;
            if (count == 0 || count > 4 || left_ < 2 + count) {
                throw SignatureLengthUnreadable(what);
            }
            length = 0;
            for (std::size_t i = 0; i < count; ++i) {
                length = length << 8 | at_[2 + i];
            }
            header += count;
        }
        // The header is known to fit by now, so the subtraction cannot wrap, whereas adding a
        // large length to the header could where size_t has 32 bits.
        if (length > left_ - header) {
            throw SignatureElementOverruns(what);
        }
        const DerReader contents(at_ + header, length);
        at_ += header + length;
        left_ -= header + length;
        return contents;
    }

    // The next element, whatever its tag.
    void Skip(const char* what) {
        if (left_ < 1) {
            throw SignatureElementMissing(what);
        }
        // Passing the element's own tag makes the tag test succeed, while the length checks still
        // apply.
        Next(at_[0], what);
    }

    std::vector<std::uint8_t> Bytes() const { return {at_, at_ + left_}; }

private:
    const std::uint8_t* at_;
    std::size_t left_;
};

std::string OidText(const std::vector<std::uint8_t>& oid) {
    if (oid == Sha256Oid) {
        return "SHA-256";
    }
    std::string text;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < oid.size(); ++i) {
        // Each byte carries seven bits, and a set high bit means that more follow: 86 48 gives 6 *
        // 128 + 72 = 840.
        value = value << 7 | (oid[i] & 0x7F);
        if ((oid[i] & 0x80) == 0) {
            if (text.empty()) {
                // The first value packs two numbers as 40 * first + second, where first is at most
                // 2: 43 becomes 1.3, and 88 becomes 2.8.
                const std::uint64_t first = value < 80 ? value / 40 : 2;
                text = std::to_string(first) + "." + std::to_string(value - first * 40);
            } else {
                text += "." + std::to_string(value);
            }
            value = 0;
        }
    }
    return text;
}

}  // namespace

SignedImageDigest ReadSignedImageDigest(const std::vector<std::uint8_t>& file, const PeLayout& layout) {
    const DataDirectoryEntry table = ReadDataDirectory(file, layout, CertificateDirectory);
    const BoundedBytes bytes(file);
    bytes.Require(table.address, table.size, "the certificate table");
    const std::uint32_t length = bytes.U32(table.address, "the certificate table");
    // The lower bound keeps the subtraction of the header size below from wrapping, and the upper
    // one keeps the DER inside the table. A table of size 0 fails here whatever the length reads
    // as.
    if (length < CertificateHeaderSize || length > table.size) {
        throw FirstCertificateLengthWrong();
    }
    if (bytes.U16(table.address + 4, "the certificate table") != CertificateRevision ||
        bytes.U16(table.address + 6, "the certificate table") != CertificatePkcsSignedData) {
        throw NotPkcs7Signature();
    }
    DerReader der(file.data() + table.address + CertificateHeaderSize, length - CertificateHeaderSize);
    DerReader contentInfo = der.Next(DerSequence, "ContentInfo");
    if (contentInfo.Next(DerOid, "ContentInfo's type").Bytes() != SignedDataOid) {
        throw NotSignedData();
    }
    DerReader signedData = contentInfo.Next(DerExplicit0, "SignedData").Next(DerSequence, "SignedData");
    // The version and the digest algorithms are read only to step over them to the signed content.
    signedData.Next(DerInteger, "SignedData's version");
    signedData.Next(DerSet, "SignedData's digest algorithms");
    DerReader content = signedData.Next(DerSequence, "the signed content");
    if (content.Next(DerOid, "the signed content's type").Bytes() != SpcIndirectDataOid) {
        throw NotSpcIndirectData();
    }
    DerReader indirect = content.Next(DerExplicit0, "SpcIndirectDataContent").Next(DerSequence, "SpcIndirectDataContent");
    indirect.Skip("SpcIndirectDataContent's data");
    DerReader digestInfo = indirect.Next(DerSequence, "DigestInfo");
    // Taking the whole algorithm sequence moves digestInfo on to the digest, so parameters after
    // the OID can stay unread.
    DerReader algorithm = digestInfo.Next(DerSequence, "DigestInfo's algorithm");
    SignedImageDigest signedDigest;
    signedDigest.algorithm = OidText(algorithm.Next(DerOid, "DigestInfo's algorithm").Bytes());
    signedDigest.digest = digestInfo.Next(DerOctetString, "DigestInfo's digest").Bytes();
    return signedDigest;
}

std::vector<std::uint8_t> ImageSha256(const std::vector<std::uint8_t>& file, const PeLayout& layout) {
    const std::size_t checksum = layout.optionalHeader + OptionalChecksumField;
    const std::size_t entry = layout.dataDirectories + CertificateDirectory * DataDirectorySize;
    const DataDirectoryEntry table = ReadDataDirectory(file, layout, CertificateDirectory);
    // An address of 0 means that the file has no certificate table, and the hash then runs to the
    // end of the file.
    const std::size_t end = table.address != 0 ? table.address : file.size();
    BoundedBytes(file).Require(entry, DataDirectorySize, "the certificate table's directory entry");
    // Puts the checksum field, the directory entry and the end in that order within the file, so
    // that none of the lengths below can wrap.
    if (end > file.size() || end < entry + DataDirectorySize || checksum + 4 > entry) {
        throw CertificateTableMisplaced();
    }
    Sha256 sha;
    // Signing fills in the directory entry and appends the table, and the checksum changes with
    // them, so hashing any of these would give a digest that the finished file no longer matches.
    sha.Add(file.data(), checksum);
    sha.Add(file.data() + checksum + 4, entry - checksum - 4);
    sha.Add(file.data() + entry + DataDirectorySize, end - entry - DataDirectorySize);
    const Sha256Digest digest = sha.Finish();
    return {digest.begin(), digest.end()};
}
