// Test support: the site records tests start from, made in one place.
#pragma once

#include <string_view>

#include "app/model/siterecord.h"

namespace testsite {

// A site node (NodeKind 2) called name at host:port; every other byte is base's (a record
// of zero bytes unless one is given).
inline norva::TSiteRecord Site(std::string_view name, std::string_view host = "bbs.example.org",
                               std::string_view port = "23", norva::TSiteRecord base = {}) {
    base.NodeKind = 2;
    base.Name = name;
    base.Host = host;
    base.Port = port;
    return base;
}

// A Big5 board with the screen and keys a board session needs: 80 x 24, the board key
// map, 12-point text, terminal type "vt100".
inline norva::TSiteRecord Board(std::string_view name, std::string_view host, std::string_view port) {
    norva::TSiteRecord r = Site(name, host, port);
    r.IsBBS = 1;
    r.KeyMode = 1;
    r.Cols = 80;
    r.Rows = 24;
    r.FontSize = 12;
    r.Charset = 136;
    r.TermType = "vt100";
    return r;
}

}  // namespace testsite
