// Any bytes parse as settings, and what the program writes back from them
// reads as the same settings: sections, keys, values and comments.

#include "project/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *property)
{
    if (!condition) {
        std::fprintf(stderr, "Property broken: %s\n", property);
        std::abort();
    }
}

// Setting a key to any bytes either keeps it readable with exactly the new
// value after a rewrite and a fresh parse, or is refused and changes
// nothing; a refused key line is one that could not be read back.
void checkSetValue(SettingsDocument document, const QByteArray &section, const QByteArray &key,
                   const QByteArray &value)
{
    const SettingsDocument before = document;
    if (document.setValue(section, key, value)) {
        check(SettingsDocument::isStorable(key, value), "only a storable line is set");
        const SettingsDocument reread = SettingsDocument::parse(document.serialize());
        check(reread.value(section, key) == value, "a value set is read back after a rewrite");
        check(reread == document, "a value set leaves the file well-formed");
    } else {
        check(!SettingsDocument::isStorable(key, value), "a storable line is never refused");
        check(document == before, "a refused value changes nothing");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const SettingsDocument document = SettingsDocument::parse(bytes);
    const QByteArray written = document.serialize();
    const SettingsDocument reread = SettingsDocument::parse(written);
    check(reread == document, "written settings parse as the same settings");
    check(reread.serialize() == written, "a second rewrite gives the same bytes");

    const SettingsLine *lastKey = nullptr;
    const SettingsSection *lastKeySection = nullptr;
    for (const SettingsSection &section : document.sections) {
        for (const SettingsLine &line : section.lines) {
            if (!line.isKey)
                continue;
            // Look-up searches the first section of a name only, so there
            // every key is found, though perhaps as an earlier duplicate.
            if (&section == &document.sections.first())
                check(document.value(section.name, line.name).has_value(),
                      "every key of the first section is found");
            const int a = settingsInteger(line.value, 0);
            const int b = settingsInteger(line.value, 1);
            check(a == b || (a == 0 && b == 1), "the default is used only for no integer");
            lastKey = &line;
            lastKeySection = &section;
        }
    }
    // The value: the input's last bytes, whatever they are.
    const QByteArray value = bytes.last(qMin<qsizetype>(bytes.size(), 24)).toByteArray();
    if (lastKey)
        checkSetValue(document, lastKeySection->name, lastKey->name, value);
    checkSetValue(document, "General", "Path", value);
    return 0;
}
