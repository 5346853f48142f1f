// R in the main menu: the stored auto message between two rules.
#pragma once

// Shows auto.msg of the gfiles directory, or says that it is missing.
void ReadAutoMessage();
