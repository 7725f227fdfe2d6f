<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ" sourcelanguage="en">
<context>
    <name>rastel::TForm1</name>
    <message>
        <source>Band</source>
        <translation>Pásmo</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>I, II</translation>
    </message>
    <message>
        <source>Middle</source>
        <translation>III</translation>
    </message>
    <message>
        <source>High</source>
        <translation>IV, V</translation>
    </message>
    <message>
        <source>Misc. settings</source>
        <translation>Různá nastavení</translation>
    </message>
    <message>
        <source>Fast tuning (low quality)</source>
        <translation>Rychlé ladění (nízká kvalita)</translation>
    </message>
    <message>
        <source>PLL disabled</source>
        <translation>Vypnout PLL</translation>
    </message>
    <message>
        <source>Tuning precision:</source>
        <translation>Přesnost ladění:</translation>
    </message>
    <message>
        <source>AFC</source>
        <translation>AFC</translation>
    </message>
    <message>
        <source>Channel:</source>
        <translation>Kanál:</translation>
    </message>
    <message>
        <source>50 kHz</source>
        <translation>50 kHz</translation>
    </message>
    <message>
        <source>31.25 kHz (slow picture search)</source>
        <translation>31.25 kHz (pomalé a přesné ladění, nepodporováno ATI Playerem</translation>
    </message>
    <message>
        <source>62.5 kHz (normal picture search)</source>
        <translation>62.5 kHz (normální ladění, použitelné s ATI Playerem</translation>
    </message>
    <message>
        <source>Band survey...</source>
        <translation>Průzkum pásem...</translation>
    </message>
    <message>
        <source>%1 (kernel tuner type %2), %3</source>
        <translation>%1 (typ tuneru jádra %2), %3</translation>
    </message>
    <message>
        <source>Picture...</source>
        <translation>Obraz...</translation>
    </message>
    <message>
        <source>Place in the band</source>
        <translation>Poloha v pásmu</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frekvence</translation>
    </message>
    <message>
        <source>Tuning precision</source>
        <translation>Přesnost ladění</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanál</translation>
    </message>
    <message>
        <source>Down 2 MHz</source>
        <translation>Dolů o 2 MHz</translation>
    </message>
    <message>
        <source>Down one step</source>
        <translation>Dolů o jeden krok</translation>
    </message>
    <message>
        <source>Up one step</source>
        <translation>Nahoru o jeden krok</translation>
    </message>
    <message>
        <source>Up 2 MHz</source>
        <translation>Nahoru o 2 MHz</translation>
    </message>
    <message>
        <source>Search down</source>
        <translation>Hledat dolů</translation>
    </message>
    <message>
        <source>Search up</source>
        <translation>Hledat nahoru</translation>
    </message>
    <message>
        <source>Stop the search</source>
        <translation>Zastavit hledání</translation>
    </message>
    <message>
        <source>Frequency: %1</source>
        <translation>Frekvence: %1</translation>
    </message>
    <message>
        <source>no reading</source>
        <translation>bez údaje</translation>
    </message>
    <message>
        <source>beyond the AFC window</source>
        <translation>mimo okno AFC</translation>
    </message>
    <message>
        <source>locked, centred, AFC %1 of 4</source>
        <translation>zachyceno, uprostřed, AFC %1 ze 4</translation>
    </message>
    <message>
        <source>locked, off centre, AFC %1 of 4</source>
        <translation>zachyceno, mimo střed, AFC %1 ze 4</translation>
    </message>
    <message>
        <source>not locked, AFC %1 of 4</source>
        <translation>nezachyceno, AFC %1 ze 4</translation>
    </message>
    <message>
        <source>AFC %1 of 4</source>
        <translation>AFC %1 ze 4</translation>
    </message>
    <message>
        <source>Band from %1</source>
        <translation>Pásmo od %1</translation>
    </message>
    <message>
        <source>Band up to %1</source>
        <translation>Pásmo do %1</translation>
    </message>
    <message>
        <source>Radio...</source>
        <translation>Rádio...</translation>
    </message>
    <message>
        <source>The radio opens when the search or the survey has ended.</source>
        <translation>Rádio se otevře, až skončí hledání nebo průzkum.</translation>
    </message>
    <message>
        <source>Radio</source>
        <translation>Rádio</translation>
    </message>
    <message>
        <source>The radio cannot be opened.</source>
        <translation>Rádio nelze otevřít.</translation>
    </message>
    <message>
        <source>(the radio is on)</source>
        <translation>(zapnuto rádio)</translation>
    </message>
    <message>
        <source>Television waits while the radio window is open</source>
        <translation>Televize čeká, dokud je otevřeno okno rádia</translation>
    </message>
</context>
<context>
    <name>rastel::SurveyWindow</name>
    <message>
        <source>Only stations with a picture</source>
        <translation>Jen stanice s obrazem</translation>
    </message>
    <message>
        <source>A carrier that shows no picture (a sound carrier, a modulator with no video) is not filed</source>
        <translation>Nosná bez obrazu (zvuková nosná, modulátor bez videa) se nezapíše</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Obraz</translation>
    </message>
    <message>
        <source>Click to watch it</source>
        <translation>Kliknutím ji sledujte</translation>
    </message>
    <message>
        <source>Contact sheet, a page with every station's picture (*.html)</source>
        <translation>Přehled s obrazy všech stanic, jedna stránka (*.html)</translation>
    </message>
    <message>
        <source>Band survey</source>
        <translation>Průzkum pásem</translation>
    </message>
    <message>
        <source>All bands</source>
        <translation>Všechna pásma</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Pásmo I, II</translation>
    </message>
    <message>
        <source>Middle</source>
        <translation>Pásmo III</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Pásmo IV, V</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Spustit</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Zastavit</translation>
    </message>
    <message>
        <source>Not started</source>
        <translation>Nespuštěno</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Kmitočet</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanál</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Odchylka</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Zachycení</translation>
    </message>
    <message>
        <source>AFC</source>
        <translation>AFC</translation>
    </message>
    <message>
        <source>Whole range</source>
        <translation>Celý rozsah</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>Uložit jako...</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopírovat</translation>
    </message>
    <message>
        <source>Band map:</source>
        <translation>Mapa pásma:</translation>
    </message>
    <message numerus="yes">
        <source>Stopped at %p %: %n station(s)</source>
        <translation>
            <numerusform>Zastaveno na %p %: %n stanice</numerusform>
            <numerusform>Zastaveno na %p %: %n stanice</numerusform>
            <numerusform>Zastaveno na %p %: %n stanic</numerusform>
        </translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Selhalo: %1</translation>
    </message>
    <message>
        <source>No picture: %1. Nothing is filed: only stations with a picture were asked for</source>
        <translation>Žádný obraz: %1. Nic se nezapisuje: žádány byly jen stanice s obrazem</translation>
    </message>
    <message numerus="yes">
        <source>Ended by failed transfers at %p %: %n station(s)</source>
        <translation>
            <numerusform>Ukončeno chybnými přenosy na %p %: %n stanice</numerusform>
            <numerusform>Ukončeno chybnými přenosy na %p %: %n stanice</numerusform>
            <numerusform>Ukončeno chybnými přenosy na %p %: %n stanic</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Done: %n station(s); the picture was lost: %1</source>
        <translation>
            <numerusform>Hotovo: %n stanice; obraz se ztratil: %1</numerusform>
            <numerusform>Hotovo: %n stanice; obraz se ztratil: %1</numerusform>
            <numerusform>Hotovo: %n stanic; obraz se ztratil: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Done: %n station(s)</source>
        <translation>
            <numerusform>Hotovo: %n stanice</numerusform>
            <numerusform>Hotovo: %n stanice</numerusform>
            <numerusform>Hotovo: %n stanic</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 %, %2:%3 left</source>
        <translation>%1 %, zbývá %2:%3</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ano</translation>
    </message>
    <message>
        <source>no</source>
        <translation>ne</translation>
    </message>
    <message>
        <source>tvtime station list (stationlist.xml)</source>
        <translation>Seznam stanic pro tvtime (stationlist.xml)</translation>
    </message>
    <message>
        <source>xawtv stations (.xawtv *.xawtv)</source>
        <translation>Stanice pro xawtv (.xawtv *.xawtv)</translation>
    </message>
    <message>
        <source>CSV table (*.csv)</source>
        <translation>Tabulka CSV (*.csv)</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>Band map picture (*.png)</source>
        <translation>Obrázek mapy pásma (*.png)</translation>
    </message>
    <message>
        <source>Save the stations</source>
        <translation>Uložit stanice</translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <translation>Nelze zapsat %1</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Nelze zapsat %1: %2</translation>
    </message>
    <message>
        <source>Survey progress</source>
        <translation>Průběh přehledu</translation>
    </message>
    <message>
        <source>Stations</source>
        <translation>Stanice</translation>
    </message>
    <message>
        <source>Band map</source>
        <translation>Mapa pásma</translation>
    </message>
    <message>
        <source>Bands to survey</source>
        <translation>Pásma k prohledání</translation>
    </message>
    <message>
        <source>Band map range</source>
        <translation>Rozsah mapy pásma</translation>
    </message>
    <message>
        <source>Stations and band map</source>
        <translation>Stanice a mapa pásma</translation>
    </message>
    <message>
        <source>Survey:</source>
        <translation>Přehled:</translation>
    </message>
    <message numerus="yes">
        <source>Band survey: %n station(s), %1 to %2 MHz</source>
        <translation>
            <numerusform>Přehled pásma: %n stanice, %1 až %2 MHz</numerusform>
            <numerusform>Přehled pásma: %n stanice, %1 až %2 MHz</numerusform>
            <numerusform>Přehled pásma: %n stanic, %1 až %2 MHz</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>rastel::BandMap</name>
    <message>
        <source>%1: %2 MHz, AFC %3</source>
        <translation>%1: %2 MHz, AFC %3</translation>
    </message>
    <message>
        <source>%1 MHz: %2, AFC %3</source>
        <translation>%1 MHz: %2, AFC %3</translation>
    </message>
    <message>
        <source>lock</source>
        <translation>zachyceno</translation>
    </message>
    <message>
        <source>no lock</source>
        <translation>nezachyceno</translation>
    </message>
    <message>
        <source>No stations</source>
        <translation>Žádné stanice</translation>
    </message>
    <message>
        <source>Stations: %1</source>
        <translation>Stanice: %1</translation>
    </message>
</context>
<context>
    <name>rastel::PictureShape</name>
    <message>
        <source>Full screen</source>
        <translation>Celá obrazovka</translation>
    </message>
    <message>
        <source>Aspect: automatic (as the broadcast signals)</source>
        <translation>Poměr stran: automaticky (podle signalizace vysílání)</translation>
    </message>
    <message>
        <source>Aspect: 4:3</source>
        <translation>Poměr stran: 4:3</translation>
    </message>
    <message>
        <source>Aspect: 16:9</source>
        <translation>Poměr stran: 16:9</translation>
    </message>
</context>
<context>
    <name>rastel::PictureWindow</name>
    <message>
        <source>Picture</source>
        <translation>Obraz</translation>
    </message>
    <message>
        <source>Save as PNG...</source>
        <translation>Uložit jako PNG...</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopírovat</translation>
    </message>
    <message>
        <source>Waiting for the picture...</source>
        <translation>Čekám na obraz...</translation>
    </message>
    <message>
        <source>No picture: %1</source>
        <translation>Žádný obraz: %1</translation>
    </message>
    <message>
        <source>To use another device, set Device= in [Picture] of %1.</source>
        <translation>Jiné zařízení nastavíte klíčem Device= v oddílu [Picture] souboru %1.</translation>
    </message>
    <message>
        <source>colour picture</source>
        <translation>barevný obraz</translation>
    </message>
    <message>
        <source>picture without colour</source>
        <translation>obraz bez barvy</translation>
    </message>
    <message>
        <source>no picture</source>
        <translation>žádný obraz</translation>
    </message>
    <message>
        <source>The decoder does not say</source>
        <translation>Dekodér to nehlásí</translation>
    </message>
    <message>
        <source>signal</source>
        <translation>signál</translation>
    </message>
    <message>
        <source>no signal</source>
        <translation>bez signálu</translation>
    </message>
    <message>
        <source>horizontal lock</source>
        <translation>řádková synchronizace</translation>
    </message>
    <message>
        <source>no horizontal lock</source>
        <translation>bez řádkové synchronizace</translation>
    </message>
    <message>
        <source>colour</source>
        <translation>barva</translation>
    </message>
    <message>
        <source>no colour</source>
        <translation>bez barvy</translation>
    </message>
    <message>
        <source>chroma %1, noise %2</source>
        <translation>barevnost %1, šum %2</translation>
    </message>
    <message>
        <source>Save the picture</source>
        <translation>Uložit obraz</translation>
    </message>
    <message>
        <source>PNG picture (*.png)</source>
        <translation>Obrázek PNG (*.png)</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Nelze zapsat %1: %2</translation>
    </message>
</context>
<context>
    <name>rastel::DeinterlaceMenu</name>
    <message>
        <source>Deinterlace</source>
        <translation>Prokládání</translation>
    </message>
    <message>
        <source>&amp;Bob: each field alone, no combing</source>
        <translation>&amp;Bob: každý půlsnímek zvlášť, bez hřebenů</translation>
    </message>
    <message>
        <source>&amp;Weave: both fields, for still pictures</source>
        <translation>&amp;Weave: oba půlsnímky, pro nehybný obraz</translation>
    </message>
    <message>
        <source>&amp;Motion-adaptive: woven where nothing moves</source>
        <translation>&amp;Podle pohybu: spojené, kde se nic nehýbe</translation>
    </message>
</context>
<context>
    <name>rastel::RadioWindow</name>
    <message>
        <source>Radio</source>
        <translation>Rádio</translation>
    </message>
    <message>
        <source>Signal:</source>
        <translation>Signál:</translation>
    </message>
    <message>
        <source>&lt;&lt; Search</source>
        <translation>&lt;&lt; Hledat</translation>
    </message>
    <message>
        <source>Search &gt;&gt;</source>
        <translation>Hledat &gt;&gt;</translation>
    </message>
    <message>
        <source>Survey</source>
        <translation>Průzkum</translation>
    </message>
    <message>
        <source>Stations:</source>
        <translation>Stanice:</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frekvence</translation>
    </message>
    <message>
        <source>Signal</source>
        <translation>Signál</translation>
    </message>
    <message>
        <source>Down 1 MHz</source>
        <translation>Dolů o 1 MHz</translation>
    </message>
    <message>
        <source>Down 50 kHz</source>
        <translation>Dolů o 50 kHz</translation>
    </message>
    <message>
        <source>Up 50 kHz</source>
        <translation>Nahoru o 50 kHz</translation>
    </message>
    <message>
        <source>Up 1 MHz</source>
        <translation>Nahoru o 1 MHz</translation>
    </message>
    <message>
        <source>Search down</source>
        <translation>Hledat dolů</translation>
    </message>
    <message>
        <source>Search up</source>
        <translation>Hledat nahoru</translation>
    </message>
    <message>
        <source>Stop the search</source>
        <translation>Zastavit hledání</translation>
    </message>
    <message>
        <source>Survey the band</source>
        <translation>Prozkoumat pásmo</translation>
    </message>
    <message>
        <source>Stations</source>
        <translation>Stanice</translation>
    </message>
    <message>
        <source>Band from %1</source>
        <translation>Pásmo od %1</translation>
    </message>
    <message>
        <source>Band up to %1</source>
        <translation>Pásmo do %1</translation>
    </message>
    <message>
        <source>No RDS: %1</source>
        <translation>Bez RDS: %1</translation>
    </message>
    <message>
        <source>Searching up...</source>
        <translation>Hledám nahoru...</translation>
    </message>
    <message>
        <source>Searching down...</source>
        <translation>Hledám dolů...</translation>
    </message>
    <message>
        <source>A station at %1</source>
        <translation>Stanice na %1</translation>
    </message>
    <message>
        <source>No station up to the band&apos;s end: back at %1</source>
        <translation>Až do konce pásma žádná stanice: zpět na %1</translation>
    </message>
    <message>
        <source>No station down to the band&apos;s start: back at %1</source>
        <translation>Až k začátku pásma žádná stanice: zpět na %1</translation>
    </message>
    <message>
        <source>Stopped at %1</source>
        <translation>Zastaveno na %1</translation>
    </message>
    <message>
        <source>Surveying the band...</source>
        <translation>Průzkum pásma...</translation>
    </message>
    <message>
        <source>Survey done, stations found: %1</source>
        <translation>Průzkum hotov, nalezené stanice: %1</translation>
    </message>
    <message>
        <source>Survey stopped, stations found: %1</source>
        <translation>Průzkum zastaven, nalezené stanice: %1</translation>
    </message>
    <message>
        <source>no reading</source>
        <translation>bez údaje</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>Reception: no reading</source>
        <translation>Příjem: bez údaje</translation>
    </message>
    <message>
        <source>Reception: %1</source>
        <translation>Příjem: %1</translation>
    </message>
    <message>
        <source>Station name: none received</source>
        <translation>Název stanice: zatím nepřijat</translation>
    </message>
    <message>
        <source>Station name: %1</source>
        <translation>Název stanice: %1</translation>
    </message>
    <message>
        <source>Radio text: none received</source>
        <translation>Radiotext: zatím nepřijat</translation>
    </message>
    <message>
        <source>Radio text: %1</source>
        <translation>Radiotext: %1</translation>
    </message>
    <message>
        <source>Frequency: %1</source>
        <translation>Frekvence: %1</translation>
    </message>
</context>
<context>
    <name>rastel::PictureKeys</name>
    <message>
        <source>Picture</source>
        <translation>Obraz</translation>
    </message>
    <message>
        <source>Next channel</source>
        <translation>Další kanál</translation>
    </message>
    <message>
        <source>Previous channel</source>
        <translation>Předchozí kanál</translation>
    </message>
    <message>
        <source>Up one step</source>
        <translation>Nahoru o jeden krok</translation>
    </message>
    <message>
        <source>Down one step</source>
        <translation>Dolů o jeden krok</translation>
    </message>
    <message>
        <source>Up 2 MHz</source>
        <translation>Nahoru o 2 MHz</translation>
    </message>
    <message>
        <source>Down 2 MHz</source>
        <translation>Dolů o 2 MHz</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Snímek</translation>
    </message>
    <message>
        <source>Cannot write the snapshot into %1: %2</source>
        <translation>Snímek nelze zapsat do %1: %2</translation>
    </message>
    <message>
        <source>Saved as %1</source>
        <translation>Uloženo jako %1</translation>
    </message>
</context>
<context>
    <name>rastel::SoundPanel</name>
    <message>
        <source>unknown</source>
        <translation>neznámý</translation>
    </message>
    <message>
        <source>mono</source>
        <translation>mono</translation>
    </message>
    <message>
        <source>stereo</source>
        <translation>stereo</translation>
    </message>
    <message>
        <source>bilingual</source>
        <translation>dvojjazyčný</translation>
    </message>
    <message>
        <source>second audio programme</source>
        <translation>druhý zvukový doprovod</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automaticky</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Language 1</source>
        <translation>Jazyk 1</translation>
    </message>
    <message>
        <source>Language 2</source>
        <translation>Jazyk 2</translation>
    </message>
    <message>
        <source>Both languages</source>
        <translation>Oba jazyky</translation>
    </message>
    <message>
        <source>The card&apos;s own</source>
        <translation>Podle karty</translation>
    </message>
    <message>
        <source>Sound mode</source>
        <translation>Režim zvuku</translation>
    </message>
    <message>
        <source>The sound mode you listen in</source>
        <translation>Režim zvuku, ve kterém posloucháte</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Ztlumit</translation>
    </message>
    <message>
        <source>Mute the sound</source>
        <translation>Ztlumit zvuk</translation>
    </message>
    <message>
        <source>Mute the sound (M)</source>
        <translation>Ztlumit zvuk (M)</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Hlasitost</translation>
    </message>
    <message>
        <source>No sound: %1</source>
        <translation>Žádný zvuk: %1</translation>
    </message>
    <message>
        <source>The sound has ended: %1. Tuning goes on without it.</source>
        <translation>Zvuk skončil: %1. Ladění pokračuje bez něj.</translation>
    </message>
    <message>
        <source>Sound: %1</source>
        <translation>Zvuk: %1</translation>
    </message>
</context>
</TS>
