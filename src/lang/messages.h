#pragma once
// The program's own texts outside the window's captions (those are translated
// with Qt Linguist, in app/i18n). Most are fixed whatever the language; the
// companion hand-off's follow it.

namespace rastel::text {

inline constexpr const char* kCannotOpenBus = "Cannot open I2C bus / Nemohu otevrit I2C";  // both languages in one
inline constexpr const char* kCannotOpenBusCaption = "Chyba";
inline constexpr const char* kTunerNotFound =
    "ATI-TV nebo All-In-Wonder Pro nebyla nalezena ani na jednom z portů [0xC0,0xC2,0xC4,0xC6]";
inline constexpr const char* kTunerNotFoundCaption = "Chyba při hledání TV karty";
inline constexpr const char* kDevicePortPrefix = "DEVICE_PORT=0x";
inline constexpr const char* kWriteErrorPrefix = "error writing 4 bytes to port 0x";
inline constexpr const char* kReadErrorPrefix = "error reading 1 byte from port 0x";

struct KanaloxTexts {
    const char* Caption;
    const char* NotRunning;
    const char* EditorNotRunning;
};

inline constexpr KanaloxTexts kKanaloxEnglish = {
    "Error while looking for Kanalox", "Kanalox is not running", "Channel Editor in Kanalox is not running"};
inline constexpr KanaloxTexts kKanaloxCzech = {
    "Chyba při hledání Kanalox", "Kanalox není spuštěný", "Editor kanálů v Kanalox není spuštěný"};

inline const KanaloxTexts& KanaloxMessages(bool english) { return english ? kKanaloxEnglish : kKanaloxCzech; }

}  // namespace rastel::text
