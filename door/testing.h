// What tests and the fuzz targets reach of the door beyond its own calls.
#pragma once

// The message display's state (MsgColor, ShownChars) as the door starts
// with it, for a further call run in the same process.
void MsgDisplayStartValues();
