#!/usr/bin/env python3
"""Every event hook the engines offer is heard somewhere in the programs.

Lists the `On...` members of std::function type (directly or through an alias) that the
classes under src/net, src/term and src/shared declare, and fails for each one that no
program source (src/, tests left out) gives a handler: such a hook fires into nothing and
whatever it reports is lost. A hook either gets a handler or goes.

An assignment counts for the class of the object it is made on: the receiver's declared
type where the sources declare it (a class or any class derived from it), the class whose
members a file defines for a bare name, and every class offering that name only when the
receiver's type cannot be read. Clearing a hook (nullptr, {}) and a default in the
declaration do not count.

A few hooks are probes: the programs leave them unset on purpose, the engine's own
behaviour stands when they are, and tests watch or answer through them. They are listed
in PROBES with the reason, and one that the programs do set, or that is gone, fails the
check as well, so the list stays true.

    hooks.py <source folder> [--list]
"""
import re
import sys
from pathlib import Path

ENGINE_FOLDERS = ("src/net", "src/term", "src/shared")

PROBES = {
    "TTelnetParser::OnEndOfRecord": "the parser answers the negotiation itself; its tests watch it",
    "TTelnetParser::OnSendLoc": "the parser answers the negotiation itself; its tests watch it",
    "TTelnetParser::OnTermType": "the parser answers the negotiation itself; its tests watch it",
    "TTelnetParser::OnLocalEcho": "the parser answers the negotiation itself; its tests watch it",
    "TTnCnx::OnSZBegin": "an upload's start, for those watching a link (tests, the ZModem benchmark); "
                         "the upload shows in its own dialog",
    "TTnCnx::OnSZEnd": "an upload's end, for those watching a link (tests, the ZModem benchmark); "
                       "the upload shows in its own dialog",
    "TCustomSocksWSocket::OnSocksError": "the owner hears a failed negotiation as the connect's error code; "
                                         "the proxy tests watch the code and text",
    "TCustomSocksWSocket::OnSocksAuthState": "the proxy tests watch the authentication's steps",
    "TSSHWSocket::OnCredentials": "unset, the login dialog asks; tests answer in its place",
    "TSSHWSocket::OnHostKeyQuestion": "unset, the host-key question asks; tests answer in its place",
    "TTnEmulVT::OnDataAvailable": "a received chunk before it is fed; the tab hears it after feeding "
                                  "(AfterDataAvailable), tests watch what arrives",
    "TTnEmulVT::OnImmediateRepaint": "tests count the immediate repaints of typed text's echo",
}
CLEARED = ("nullptr", "{}", "NULL", "0")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


def sources(root, folders):
    for folder in folders:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in (".h", ".cpp") and path.is_file():
                yield path, strip_comments(path.read_text(encoding="utf-8", errors="replace"))


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


def class_spans(text):
    """(name, start, end) of every class or struct body."""
    spans = []
    for m in re.finditer(r"\b(?:class|struct)\s+(\w+)[^;{()]*\{", text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        spans.append((m.group(1), m.start(), i))
    return spans


def bases(texts):
    """{class: set of direct bases}."""
    out = {}
    for text in texts:
        for m in re.finditer(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*([^{;]+)\{", text):
            names = re.findall(r"(?:public|protected|private)?\s*(?:\w+::)*(\w+)\s*(?:<[^>]*>)?\s*(?:,|$)",
                               m.group(2).strip())
            out.setdefault(m.group(1), set()).update(n for n in names if n)
    return out


def ancestors(cls, base_map):
    seen, todo = {cls}, [cls]
    while todo:
        for b in base_map.get(todo.pop(), ()):
            if b not in seen:
                seen.add(b)
                todo.append(b)
    return seen


def declared_hooks(root, aliases):
    """{(class, hook): "file:line"} for the engines' headers."""
    alias = "|".join(re.escape(a) for a in sorted(aliases, key=len, reverse=True))
    decl = re.compile(r"(?<![\w:])(?:" + alias + r")\s*(?:<[^;]*?>)?\s+(\w+(?:\s*,\s*\w+)*)(?=\s*[;={])")
    hooks = {}
    for path, text in sources(root, ENGINE_FOLDERS):
        if path.suffix != ".h":
            continue
        spans = class_spans(text)
        for m in decl.finditer(text):
            pos = m.start(1)
            inside = [s for s in spans if s[1] <= pos < s[2]]
            if not inside:
                continue
            owner = min(inside, key=lambda s: s[2] - s[1])[0]
            for name in re.split(r"\s*,\s*", m.group(1)):
                if re.fullmatch(r"On[A-Z]\w*", name):
                    hooks[(owner, name)] = f"{path.relative_to(root)}:{line_of(text, pos)}"
    return hooks


def variable_types(texts, classes):
    """{identifier: set of classes} for variables and members declared of a hook class."""
    names = "|".join(sorted(classes, key=len, reverse=True))
    ptr = r"(?:std::unique_ptr|std::shared_ptr|QPointer)\s*<\s*(?:\w+::)*"
    decl = re.compile(r"(?:\b" + ptr + r"(" + names + r")\s*>|(?<![\w:])(?:\w+::)*(" + names +
                      r")\b(?:\s*const)?)\s*[*&]*\s*(?:const\s*)?(\w+)\s*(?=[;=,){\[])")
    made = re.compile(r"\b(\w+)\s*=\s*new\s+(?:\w+::)*(" + names + r")\b")
    out = {}
    for text in texts:
        for m in decl.finditer(text):
            out.setdefault(m.group(3), set()).add(m.group(1) or m.group(2))
        for m in made.finditer(text):
            out.setdefault(m.group(1), set()).add(m.group(2))
    return out


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    root = Path(sys.argv[1]).resolve()
    program = list(sources(root, ("src",)))
    texts = [t for _, t in program]
    aliases = {"std::function"}
    for text in texts:
        aliases.update(re.findall(r"\busing\s+(\w+)\s*=\s*std::function\s*<", text))
    hooks = declared_hooks(root, aliases)
    if not hooks:
        print("no hooks found: the source folder is wrong or the pattern broke")
        return 1
    base_map = bases(texts)
    offering = {}
    for cls, name in hooks:
        offering.setdefault(name, set()).add(cls)
    var_types = variable_types(texts, {c for c, _ in hooks} | set(base_map))

    def receivers_of(cls_set, name):
        """The hook classes a receiver of these declared types reaches for this name."""
        hit = set()
        for t in cls_set:
            hit |= offering[name] & ancestors(t, base_map)
        return hit

    heard = {}
    assign = re.compile(r"((?:[\w\]\)]\s*(?:\.|->)\s*)?)\b(On[A-Z]\w*)\s*=(?!=)\s*([^;]*)")
    decl_lines = set(hooks.values())
    for path, text in program:
        rel = str(path.relative_to(root))
        defined = set(re.findall(r"\b(\w+)::\w+\s*\(", text))
        for m in assign.finditer(text):
            name, value = m.group(2), m.group(3).strip()
            where = f"{rel}:{line_of(text, m.start(2))}"
            if name not in offering or where in decl_lines:
                continue
            if value in CLEARED or re.fullmatch(r"(?:[\w.\->\[\]()\s]*On\w+\s*=\s*)+(?:nullptr|\{\})", value):
                continue
            if m.group(1):
                before = text[:m.start(2)]
                recv = re.search(r"(\w+)\s*(?:\(\s*\))?\s*(?:\.|->)\s*$", before)
                types = var_types.get(recv.group(1), set()) if recv else set()
                # A call's result: the type the function is declared to return.
                if recv and not types:
                    ret = re.search(r"(\w+)\s*\*?\s*\b" + recv.group(1) + r"\s*\(", "\n".join(texts))
                    types = {ret.group(1)} if ret else set()
                # A receiver of a known type counts for the classes it reaches, perhaps none.
                targets = receivers_of(types, name) if types else offering[name]
            else:
                targets = receivers_of(defined, name) or offering[name]
            for cls in targets:
                heard.setdefault((cls, name), where)

    probes = {key: why for key, why in PROBES.items()}
    unheard, stale = [], []
    for (cls, name), where in sorted(hooks.items(), key=lambda kv: kv[1]):
        key = f"{cls}::{name}"
        if key in probes:
            if (cls, name) in heard:
                stale.append(f"{where}: {key} is listed as a probe but is set in {heard[(cls, name)]}")
        elif (cls, name) not in heard:
            unheard.append(f"{where}: {key} is never given a handler by the programs")
    for key in probes:
        cls, name = key.split("::")
        if (cls, name) not in hooks:
            stale.append(f"{key} is listed as a probe but no engine offers it")
    if "--list" in sys.argv:
        for (cls, name), where in sorted(hooks.items(), key=lambda kv: kv[1]):
            key = f"{cls}::{name}"
            if key in probes:
                state = "probe: " + probes[key]
            else:
                state = "set in " + heard[(cls, name)] if (cls, name) in heard else "NEVER SET"
            print(f"{key} ({where}): {state}")
    for line in unheard + stale:
        print(line)
    print(f"{len(hooks)} hooks, {len(PROBES)} probes, {len(unheard)} never heard, {len(stale)} stale probes")
    return 1 if unheard or stale else 0


if __name__ == "__main__":
    sys.exit(main())
