#include "DataChecksum.h"

#include <QFile>

#include <xxhash.h>

#include <memory>

namespace {

constexpr qint64 kChunkBytes = 1 << 20;

QByteArray asText(XXH128_hash_t hash)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    return QByteArrayLiteral("XXH3-128 ")
           + QByteArray(reinterpret_cast<const char *>(canonical.digest), sizeof canonical.digest).toHex();
}

struct StateDeleter {
    void operator()(XXH3_state_t *state) const { XXH3_freeState(state); }
};

} // namespace

QByteArray dataFileChecksum(const QString &fileName)
{
    QFile file(fileName);
    const std::unique_ptr<XXH3_state_t, StateDeleter> state(XXH3_createState());
    if (!state || !file.open(QIODevice::ReadOnly) || XXH3_128bits_reset(state.get()) != XXH_OK)
        return {};
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), kChunkBytes);
        if (got < 0)
            return {};
        if (got == 0)
            break;
        XXH3_128bits_update(state.get(), chunk.constData(), size_t(got));
    }
    return asText(XXH3_128bits_digest(state.get()));
}
