// The caption grammar: build, parse, sanitize, stamp text.
#include "caption.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = text.size() / 2;
    const QString name = caption_name(text.left(cut));
    const QString comment = sanitize_comment(text.mid(cut));
    const QString caption = build_caption(name, comment);
    const CaptionParts parts = parse_caption(caption);
    // a caption built from a cleaned name and comment gives them back
    if (parts.comment != comment || parts.name != name)
        __builtin_trap();
    (void)parse_caption(text);
    (void)stamp_text(text);
    (void)stamp_text(caption);
    return 0;
}
