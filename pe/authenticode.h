#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pe_layout.h"

// An Authenticode signature lies in the certificate table, at the file
// offset that data directory 4 gives, after the last section:
//
//   WIN_CERTIFICATE   length (4), revision (2, 0x0200), type (2, 2: PKCS#7
//                     SignedData), then the DER of a ContentInfo:
//   ContentInfo       SEQUENCE { OID signedData, [0] SignedData }
//   SignedData        SEQUENCE { version, SET digest algorithms,
//                                contentInfo, ... certificates, signers }
//   contentInfo       SEQUENCE { OID SPC_INDIRECT_DATA, [0]
//                                SpcIndirectDataContent }
//   SpcIndirect...    SEQUENCE { SEQUENCE data, DigestInfo }
//   DigestInfo        SEQUENCE { SEQUENCE { OID algorithm, NULL }, OCTET
//                                STRING digest }
//
// The digest is the image's: every byte of the file but the checksum field,
// the certificate table's directory entry and the table itself.
struct SignedImageDigest {
    std::string algorithm;  // "SHA-256", or the algorithm's OID as text
    std::vector<std::uint8_t> digest;
};

// The image digest that the first signature of the certificate table
// carries. Reads the table and the DER through bounds checks; raises
// EImageError when the table or the signature cannot be read.
SignedImageDigest ReadSignedImageDigest(const std::vector<std::uint8_t>& file, const PeLayout& layout);

// The SHA-256 image digest of the file's bytes, as a signature made now
// would carry it.
std::vector<std::uint8_t> ImageSha256(const std::vector<std::uint8_t>& file, const PeLayout& layout);
