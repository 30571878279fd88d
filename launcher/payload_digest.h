#pragma once

// Checks every payload row of the program's own resources against the
// digest that hzl build wrote beside them, before anything is written. A
// missing row raises EResNotFound; a digest that is missing, unreadable or
// does not list the table's rows, or a row whose size or SHA-256 differs,
// EOSError (PayloadDigestUnusable, PayloadDamaged).
void CheckPayloadDigest();
