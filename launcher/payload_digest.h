#pragma once

// Checks every payload row of the program's own resources against the
// payload digest that hzl build wrote beside them, before anything is
// written: a row that is missing raises EResNotFound; a missing or
// unreadable digest, or a row whose size or SHA-256 differs from it, raises
// EOSError (PayloadDigestUnusable, PayloadDamaged).
void CheckPayloadDigest();
