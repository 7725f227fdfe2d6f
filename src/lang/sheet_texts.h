#pragma once
// The words of the band map and of the contact sheet, in the program's two
// languages. The window's map and the sheet take them from here, so that a
// map reads the same on the screen and on paper; the window's other captions
// are Qt Linguist's (app/i18n).

namespace rastel::text {

struct SheetTexts {
    const char* Language;  // the page's lang attribute
    // The band map.
    const char* Levels[4];  // SignalHeight 0..3: no lock, edge, off centre, centred
    const char* AfcReading;
    const char* Lock;
    const char* Station;  // a station the survey had no picture of
    const char* MHz;
    const char* Classes[3];  // PictureClass: colour picture, without colour, none
    const char* NoStations;
    // The contact sheet.
    const char* Title;           // "Band survey: " before the count
    const char* StationWords[3];  // after it: 1, 2 to 4 (Czech has a form of its own), more or none
    const char* RangeTo;     // "175.25 to 863.25 MHz"
    const char* Surveyed;
    const char* Settings;
    const char* NoSettings;
    const char* MapCaption;
    const char* Channel;
    const char* Offset;
    const char* Class;
    const char* Afc;
    const char* Sound;
    const char* NoThumbnail;
    const char* NotPictured;
    // The station's sound as the survey heard it: unknown, mono, stereo,
    // bilingual, SAP (the words the survey's CSV and JSON carry).
    const char* Sounds[5];
};

inline constexpr SheetTexts kSheetEnglish = {
    "en",
    {"no lock", "edge", "off centre", "centred"},
    "AFC reading",
    "lock",
    "station",
    "MHz",
    {"colour picture", "picture without colour", "no picture"},
    "No stations",
    "Band survey: ",
    {"station", "stations", "stations"},
    " to ",
    "Surveyed",
    "Settings",
    "none found (the defaults)",
    "Band map: the tuner's AFC reading at every step across the range, the stretches with lock shaded, each station a line "
    "in the colour of what it showed.",
    "Channel",
    "Offset",
    "Class",
    "AFC",
    "Sound",
    "no picture taken",
    "not pictured",
    {"unknown", "mono", "stereo", "bilingual", "SAP"},
};

inline constexpr SheetTexts kSheetCzech = {
    "cs",
    {"nezachyceno", "okraj", "mimo střed", "uprostřed"},
    "údaj AFC",
    "zachyceno",
    "stanice",
    "MHz",
    {"barevný obraz", "obraz bez barvy", "žádný obraz"},
    "Žádné stanice",
    "Průzkum pásma: ",
    {"stanice", "stanice", "stanic"},
    " až ",
    "Datum průzkumu",
    "Nastavení",
    "žádné nenalezeno (výchozí hodnoty)",
    "Mapa pásma: údaj AFC tuneru v každém kroku rozsahu, úseky se zachycením podbarvené, každá stanice čárou v barvě "
    "toho, co ukázala.",
    "Kanál",
    "Odchylka",
    "Třída",
    "AFC",
    "Zvuk",
    "obraz nezachycen",
    "bez obrazu",
    {"neznámý", "mono", "stereo", "dvojjazyčný", "SAP"},
};

inline const SheetTexts& SheetWords(bool english) { return english ? kSheetEnglish : kSheetCzech; }

}  // namespace rastel::text
