#pragma once
// What a finite-element set-up or solve did.
#include "model/status.h"

namespace norvanta {

struct FemOutcome {
    // False when the operation's control flags do not call for it; then
    // nothing was changed.
    bool gateMet = false;
    // With the gate met: whether the operation was made, or why not. A
    // refused operation changes nothing.
    Status status = Status::Ok();

    bool done() const { return gateMet && status.ok(); }
};

inline FemOutcome GateNotMet() { return {}; }
inline FemOutcome Done() { return {true, Status::Ok()}; }
inline FemOutcome Refused(Status reason) { return {true, std::move(reason)}; }

}  // namespace norvanta
