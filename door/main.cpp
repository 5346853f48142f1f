// tovri4: the auto-message door.
#include "door/main_menu.h"
#include "doorkit/kit_start.h"
#include "host/host_start.h"

int main() {
    host::StartHost();
    KitStart();
    MainBlock();
}
