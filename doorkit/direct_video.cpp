#include "doorkit/direct_video.h"

// Filled in with the direct video layer.
void WriteAt(std::uint8_t, std::uint8_t, std::uint8_t, std::string_view) {}
std::uint8_t MakeAttr(std::uint8_t fg, std::uint8_t bg) {
    return static_cast<std::uint8_t>(bg * 16 + fg);
}
Text<80> FillText(std::int16_t, char) {
    return Text<80>();
}
void ClearRegion(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                 std::int16_t) {}
void DrawFrame(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
               std::int16_t) {}
void DrawBox(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
             std::int16_t) {}
void ExplodeBox(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                std::int16_t) {}
