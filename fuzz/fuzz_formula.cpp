// libFuzzer's entry for formula texts.
#include "FormulaFuzz.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The buffer is wrapped without a copy, so it is used only during this call. Aborting is what
// makes libFuzzer report the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString broken = FuzzFormulaText(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "%s\n", broken.toUtf8().constData());
        std::abort();
    }
    return 0;
}
