// Digest viewer: node captions, the Big5 titles of the tree shown and stored as UTF-16.
#pragma once

#include <string>
#include <string_view>

#include "digest/tree/treefile.h"

namespace norva {

// The caption of a node: its Big5 Title decoded, without a lead byte left alone at its
// end by the 80-byte cut.
std::u16string TitleCaption(const DigestNode& node);

// Stores a caption as the node's Title: encoded to Big5 and cut to 80 bytes. A caption
// that is just the Title's own decoding leaves the stored bytes as they are, so titles
// cut inside a character, or holding codes that decode to a shared character, keep their
// bytes from one save to the next.
void SetTitleFromCaption(DigestNode& node, std::u16string_view caption);

// The hooks the viewer reads and writes its tree file with.
TreeTextHooks DigestTextHooks();

}  // namespace norva
