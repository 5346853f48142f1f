#include "doorkit/kit_start.h"

#include "doorkit/caller_info.h"
#include "doorkit/door_output.h"
#include "doorkit/exitinfo.h"
#include "doorkit/fossil.h"
#include "host/clock.h"
#include "host/exit_chain.h"
#include "host/local_console.h"

#include <cstdlib>
#include <string>

std::uint16_t VideoSegment = 0xB800;
bool SnowCheck = false;
std::int32_t ExplodeDelay = 100;

namespace {

constexpr const char* DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void AppendTwoDigits(Text<10>& t, int n) {
    if (n < 10) {
        t += '0';
    }
    t += std::to_string(n);
}

} // namespace

// No PC video adapter on this host: the text screen stands in for colour
// video memory, which has no retrace to wait for.
void DetectVideo() {
    VideoSegment = 0xB800;
    SnowCheck = false;
}

// Nothing to probe; the text screen behaves as an EGA or better would.
bool IsEgaOrBetter() {
    return true;
}

void ReadOutBuff() {
    DoorState.OutBuffered = false;
    const char* env = std::getenv("OUTBUFF");
    Text<12> value(env == nullptr ? "" : env);
    Text<12> upper;
    for (char c : value.view()) {
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    if (upper == "ON") {
        DoorState.OutBuffered = true;
    }
}

Text<20> LongDateText() {
    host::ClockReading now = host::ReadClock();
    std::string s = std::string(DayNames[now.DayOfWeek % 7]) + ", " +
                    MonthNames[(now.Month + 11) % 12] + " " + std::to_string(now.Day) + ", " +
                    std::to_string(now.Year);
    return Text<20>(s);
}

Text<10> ClockText() {
    host::ClockReading now = host::ReadClock();
    Text<10> t;
    AppendTwoDigits(t, now.Hour);
    t += ':';
    AppendTwoDigits(t, now.Minute);
    t += ':';
    AppendTwoDigits(t, now.Second);
    return t;
}

void KitStart() {
    // Record files are opened read-write without locking other processes
    // out (DosFile::OpenReadWrite); there is no mode to set.
    DetectVideo();
    ReadOutBuff();
    bool outBuffered = DoorState.OutBuffered;
    DoorState = DoorStateRecord{};
    DoorState.OutBuffered = outBuffered;
    CallerInfo.LocalMode = true;
    CallerInfo.ComPort = 0;
    CallerInfo.Graphics = false;
    CallerInfo.TimeLeft = 0;
    CallerInfo.Node = '1';
    CallerInfo.BbsType = 0;
    CallerInfo.ExitPath.clear();
    CallerInfo.ExitInfoName.clear();
    ExplodeDelay = 100;
    CallerInfo.StartDate = LongDateText();
    CallerInfo.StartTime = ClockText();
    host::ExitProc = KitExit;
}

void KitExit() {
    if (CallerInfo.BbsType == 1) {
        ConvertExitInfoToQbbs(CallerInfo.ExitInfoName);
    }
    host::LocalWriteLn("\xFE De-initializing FOSSIL");
    FossilDeinit();
}
