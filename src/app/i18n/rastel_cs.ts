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
</context>
</TS>
