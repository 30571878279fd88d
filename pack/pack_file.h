#pragma once

#include <cstdint>
#include <string>

#include "lzh_encoder.h"

// The largest input that the container's signed 32-bit size can describe.
constexpr std::int64_t MaxPackSize = 2147483647;

// Writes the compressed payload file of the file at `inputPath` to
// `outputPath`: the "!HZL" header with the input's size, then its LZHUF
// stream (the layout is drawn in hzl_container.h). The output appears only
// when complete (see StagedOutput); after a failure no file of that name has
// been written and an older one is left as it was.
//
// Raises EPackError when the input cannot be read, is larger than
// MaxPackSize bytes (found from its size before any byte is read), or the
// output cannot be written, and EStagedOutputError when the finished output
// cannot be moved into place. `progress` hears of the input bytes encoded so
// far. The input is read a chunk at a time as the encoding goes, on
// `threads` threads (see LzhEncode; 0: the machine's cores), so that the
// memory it takes does not grow with the input's size.
void PackFile(const std::string& inputPath, const std::string& outputPath,
              const EncodeProgress& progress = {}, EncodeEffort effort = EncodeEffort::Best, int threads = 0);
