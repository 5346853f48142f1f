// The listing of the message being written.
#pragma once

// Every line between two rules, with its number when `numbered`, and the
// count of lines.
void ListMessage(bool numbered);
