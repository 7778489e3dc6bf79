// Terminal application: the single-instance hand-over of the program start. A second
// start asks the running copy (over the user's local socket, platform/singleinstance)
// whether it takes over; when it does, the second start passes its command line and ends.
//
// Questions on the wire: "QUERY" (no payload), answered with the 4-byte little-endian
// instance-reply value, or 0 while the running copy's SingleInstance is off; "CMDLINE"
// with the command-line text in UTF-8 (at most kMaxHandOverBytes), answered "OK" once the
// text is queued for opening.
#pragma once

#include <cstdint>

#include <QString>

#include "platform/singleinstance/singleinstance.h"

namespace norva {

class TTelnetForm;

// The fixed instance-reply value ("NRVA").
constexpr uint32_t kInstanceReply = 0x4156524Eu;
// Time limits: the question, and the hand-over of the text.
constexpr int kQueryTimeoutMs = 100;
constexpr int kHandOverTimeoutMs = 2000;

// Whether a running copy answers the instance-reply value.
bool FindOtherInstance(const TSingleInstance& channel);
// Passes the text (the empty text too: the running copy then only comes forward); true
// when the running copy took it.
bool SendCommandLine(const TSingleInstance& channel, const QString& text);

// How long a start waits for another one that is starting at the same moment.
constexpr int kStartLockWaitMs = 10000;

enum class THandOver { Start, Taken, NotTaken };
// The program start: under the start lock, asks the running copy when singleInstance is
// on and hands the text over to it; otherwise (or when none answers) listens itself, so a
// later start finds this one, and keeps the start lock until ServeInstance's loop runs.
// Start: run normally; Taken: end (0); NotTaken: a running copy answered but did not take
// the text (end with 1).
THandOver ActivateOtherInstance(TSingleInstance& channel, bool singleInstance, const QString& text);

// The status bar's words when the hand-over is off because its folder was refused.
QString HandOverOffText(const TSingleInstance::TRefusedFolder& refused);
// The running copy's side: answers the questions for the window, and releases the start
// lock once the event loop runs; when it does not listen for want of a safe folder, the
// window says so once.
void ServeInstance(TSingleInstance& channel, TTelnetForm& form);

}  // namespace norva
