#include "BuildInfo.h"

#define QUILLBROOK_STRINGIFY2(x) #x
#define QUILLBROOK_STRINGIFY(x) QUILLBROOK_STRINGIFY2(x)

// Clang also defines __GNUC__, so it is asked first.
#if defined(__clang__)
#define QUILLBROOK_COMPILER                                                   \
    "Clang " QUILLBROOK_STRINGIFY(__clang_major__) "." QUILLBROOK_STRINGIFY( \
        __clang_minor__) "." QUILLBROOK_STRINGIFY(__clang_patchlevel__)
#elif defined(__GNUC__)
#define QUILLBROOK_COMPILER                                               \
    "GCC " QUILLBROOK_STRINGIFY(__GNUC__) "." QUILLBROOK_STRINGIFY(      \
        __GNUC_MINOR__) "." QUILLBROOK_STRINGIFY(__GNUC_PATCHLEVEL__)
#elif defined(_MSC_VER)
#define QUILLBROOK_COMPILER "MSVC " QUILLBROOK_STRINGIFY(_MSC_FULL_VER)
#else
#define QUILLBROOK_COMPILER "an unknown compiler"
#endif

QString buildLine()
{
    return QStringLiteral("Compiled on " QUILLBROOK_COMPILER " with Qt " QT_VERSION_STR);
}
