// Digest viewer: node captions, kept whole as UTF-16 beside the node's Big5 Title.
#pragma once

#include <string>
#include <string_view>

#include "digest/tree/treefile.h"

namespace norva {

// The caption of a node: the one it was given, when its Big5 Title holds that only in
// part; else the Title decoded, without a lead byte left alone at its end by the
// 80-byte cut.
std::u16string NodeCaption(const DigestNode& node);

// Gives a node a caption (an edit, or a caption read from the tree file), kept whole.
// The Title takes its Big5 bytes, cut to 80; a caption Big5 cannot hold leaves the
// Title empty, so that field never holds other text than the caption. A caption that is
// the node's caption already changes nothing, so titles cut inside a character, or
// holding codes that decode to a shared character, keep their bytes from one save to
// the next. True when the node changed.
bool SetNodeCaption(DigestNode& node, std::u16string_view caption);

// The hooks the viewer reads and writes its tree file with.
TreeTextHooks DigestTextHooks();

}  // namespace norva
