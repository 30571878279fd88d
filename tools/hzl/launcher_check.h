#pragma once

#include <string>
#include <vector>

#include "launcher_image.h"
#include "payload_digest_format.h"

// The integrity checks that hzl list and verify make of a launcher; each
// prints its lines on stdout and returns whether the launcher passed.

// "checksum: 0x...": the PE checksum field against the one its bytes give;
// then "signed: no", or "signed: yes (Authenticode)" and the signature's
// line: the image digest that the signature carries against the one the
// bytes give. The certificates are not checked.
bool PrintImageChecks(const LauncherImage& image);

// The launcher's payload digest: found tells whether it carries one that
// can be read; rows is empty otherwise. Prints "digest: MISSING ..." and
// sets good to false for a launcher without one.
struct LauncherDigest {
    bool found;
    std::vector<PayloadDigestRow> rows;
};
LauncherDigest ReadLauncherDigest(const LauncherImage& image, bool& good);

// "sha-256 <hex>, matches the digest" (or "DOES NOT MATCH the digest", "not
// in the digest"): the row's bytes against the digest's row of its name;
// sets good to false unless they match.
std::string RowDigestText(const LauncherImage& image, const FoundResource& found, const LauncherDigest& digest,
                          bool& good);

