#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "out_of_memory.h"
#include "platform_exceptions.h"

namespace {

TEST(OutOfMemory, AnExhaustedHeapRaisesEOutOfMemory) {
    InstallOutOfMemoryHandler();
    // More than any heap can give; volatile, so that the compiler cannot
    // see the size.
    const volatile std::size_t tooMuch = PTRDIFF_MAX;
    try {
        ::operator delete(::operator new(tooMuch));
        FAIL() << "the allocation succeeded";
    } catch (const Exception& failure) {
        EXPECT_STREQ(failure.ClassName(), "EOutOfMemory");
        EXPECT_EQ(failure.Message(), "Speicher reicht nicht aus");
    }
    // The reserve given up for the exception was not needed twice: the next
    // failure still raises the same.
    EXPECT_THROW(::operator delete(::operator new(tooMuch)), EOutOfMemory);
}

}  // namespace
