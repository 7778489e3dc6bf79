// Test support: Python's own ini reader (configparser, strict, names kept as written) over
// a file the programs write in Big5, as an independent check of it: one "section
// key=value" line an entry, then whatever Python said on standard error.
#pragma once

#include <QProcess>
#include <QString>

#include <string>

namespace testini {

inline QString ReadWithConfigParser(const std::string& path) {
    QProcess p;
    p.start("/usr/bin/python3", {"-c",
                                 "import configparser,sys\n"
                                 "c=configparser.RawConfigParser(strict=True)\n"
                                 "c.optionxform=str\n"
                                 "c.read(sys.argv[1],encoding='cp950')\n"
                                 "for s in c.sections():\n"
                                 "  for k,v in c.items(s): print(s,k+'='+v)\n",
                                 QString::fromStdString(path)});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

}  // namespace testini
