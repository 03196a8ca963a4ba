#pragma once

#include <Qt>

namespace platform {

// How this platform's file systems tell file names apart: Windows ignores
// letter case, the others compare exactly.
#ifdef Q_OS_WIN
inline constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseSensitive;
#endif

} // namespace platform
