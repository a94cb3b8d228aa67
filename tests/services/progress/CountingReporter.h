// A progress reporter that counts what the counting of its base asks of the display: the SetPos
// calls and the displays, which it passes on.
#pragma once

#include <windows.h>

#include <cstdint>

#include "services/progress/Message.h"

class CountingReporter : public MessageMFC {
public:
    CountingReporter(const wchar_t* text, uint64_t total) : MessageMFC(text, total) {}
    BOOL SetPos(uint64_t position) override {
        ++setPosCalls;
        return MessageMFC::SetPos(position);
    }
    BOOL Show() override {
        ++shows;
        return MessageMFC::Show();
    }
    int setPosCalls = 0;
    int shows = 0;
};
