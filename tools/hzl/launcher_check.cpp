/*
 * Checks a launcher's bytes against the values it carries: its PE checksum, the image digest in
 * its signature and the payload digest with a size and SHA-256 for each row. ReadLauncherDigest
 * has to run first, since RowDigestText compares each row with its result. Both report through the
 * caller's flag good, which they only ever clear, so the caller sets it to true once and reads it
 * after the last row.
 */
#include "launcher_check.h"

#include <cstdio>

#include "authenticode.h"
#include "bounded_bytes.h"
#include "image_errors.h"
#include "sha256.h"

namespace {

bool PrintChecksum(const LauncherImage& image) {
    const std::uint32_t field =
        BoundedBytes(image.file).U32(image.layout.optionalHeader + OptionalChecksumField, "the optional header");
    const std::uint32_t computed = PeChecksum(image.file, image.layout);
    if (field == computed) {
        std::printf("checksum: 0x%08x, matches the bytes\n", static_cast<unsigned>(field));
        return true;
    }
    std::printf("checksum: 0x%08x, DOES NOT MATCH the bytes (0x%08x)\n", static_cast<unsigned>(field),
                static_cast<unsigned>(computed));
    return false;
}

bool PrintSignature(const LauncherImage& image) {
    if (!IsSigned(image)) {
        std::printf("signed:   no\n");
        // An unsigned launcher passes, as a signature is not required.
        return true;
    }
    std::printf("signed:   yes (Authenticode)\n");
    try {
        const SignedImageDigest signedDigest = ReadSignedImageDigest(image.file, image.layout);
        if (signedDigest.algorithm != "SHA-256") {
            std::printf("signature: cannot be checked: its digest algorithm is %s, not SHA-256\n",
                        signedDigest.algorithm.c_str());
            // A digest of another algorithm cannot be compared with the SHA-256 computed here, so
            // the check counts as failed and not as skipped.
            return false;
        }
        if (signedDigest.digest == ImageSha256(image.file, image.layout)) {
            std::printf("signature: digest matches (certificate chain not checked)\n");
            return true;
        }
        // A signature that cannot be read, or an image that cannot be hashed, raises EImageError
        // and fails the check like a wrong digest, so the remaining checks can still be made.
        std::printf("signature: DOES NOT MATCH\n");
    } catch (const EImageError& failure) {
        std::printf("signature: DOES NOT MATCH (%s)\n", failure.Message().c_str());
    }
    return false;
}

}  // namespace

bool PrintImageChecks(const LauncherImage& image) {
    // Kept in a variable so that both checks print their lines: with the two calls joined by &&, a
    // wrong checksum would hide the signature's result.
    const bool checksum = PrintChecksum(image);
    return PrintSignature(image) && checksum;
}

LauncherDigest ReadLauncherDigest(const LauncherImage& image, bool& good) {
    const ResourceId type = ResourceId::Name(PayloadResourceType);
    const ResourceId name = ResourceId::Name(PayloadDigestName);
    LauncherDigest digest{false, {}};
    for (const FoundResource& found : image.resources) {
        if (found.type == type && found.name == name) {
            const std::vector<std::uint8_t> bytes = ResourceBytes(image.file, found);
            digest.found = ReadPayloadDigest(bytes.data(), bytes.size(), digest.rows);
        }
    }
    if (!digest.found) {
        std::printf("digest:   MISSING or unreadable: the launcher refuses to run\n");
        good = false;
    }
    return digest;
}

std::string RowDigestText(const LauncherImage& image, const FoundResource& found, const LauncherDigest& digest,
                          bool& good) {
    // The hash below works on a bare pointer, so the range has to be checked against the file
    // first.
    BoundedBytes(image.file).Require(found.fileOffset, found.size, "a resource");
    const Sha256Digest sha = Sha256Of(image.file.data() + found.fileOffset, found.size);
    std::string text = "sha-256 " + HexText(sha);
    for (const PayloadDigestRow& row : digest.rows) {
        if (SameResourceName(row.name, found.name.Text())) {
            // Size and hash both have to agree. The first digest row of the name decides, and
            // later ones are not looked at.
            if (row.size == found.size && row.sha256 == sha) {
                return text + ", matches the digest";
            }
            good = false;
            return text + ", DOES NOT MATCH the digest (" + std::to_string(row.size) + " bytes, sha-256 " +
                   HexText(row.sha256) + ")";
        }
    }
    good = false;
    // Without a digest the row still fails, but the text leaves the reason out because
    // ReadLauncherDigest has already printed it.
    return text + (digest.found ? ", not in the digest" : "");
}
