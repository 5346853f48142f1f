#include "doorkit/kit_start.h"

#include "doorkit/caller_info.h"
#include "doorkit/clock_texts.h"
#include "doorkit/door_io.h"
#include "doorkit/exitinfo.h"
#include "doorkit/fossil.h"
#include "host/base/exit_chain.h"
#include "host/base/local_console.h"
#include "host/codec/bounded_text.h"
#include "host/codec/letter_case.h"

#include <cstdlib>

void ReadOutBuff() {
    DoorState.OutBuffered = false;
    const char* env = std::getenv("OUTBUFF");
    Text<12> value(env == nullptr ? "" : env);
    if (UpperText(value) == "ON") {
        DoorState.OutBuffered = true;
    }
}

void KitStart() {
    // Record files are opened read-write without locking other processes
    // out (DosFile::OpenReadWrite); there is no mode to set.
    // No video adapter to detect: the direct video layer's screen is fixed
    // (doorkit/direct_video.h).
    KitStartValues();
    ReadOutBuff();
    CallerInfo.StartDate = LongDateText();
    CallerInfo.StartTime = ClockText();
    host::ExitProc = KitExit;
}

void KitStartValues() {
    DoorState = DoorStateRecord{};
    CallerInfo = CallerInfoRecord{};
}

void KitExit() {
    if (CallerInfo.BbsType == BbsType::QuickBbs) {
        ConvertExitInfoToQbbs(CallerInfo.ExitInfoName);
    }
    host::LocalWriteLn("\xFE De-initializing FOSSIL");
    FossilDeinit();
}
