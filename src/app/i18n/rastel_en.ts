<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<!-- English needs no translation, only its plural forms: "1 station", "8 stations". -->
<context>
    <name>rastel::SurveyWindow</name>
    <message numerus="yes">
        <source>Stopped at %p %: %n station(s)</source>
        <translation>
            <numerusform>Stopped at %p %: %n station</numerusform>
            <numerusform>Stopped at %p %: %n stations</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Ended by failed transfers at %p %: %n station(s)</source>
        <translation>
            <numerusform>Ended by failed transfers at %p %: %n station</numerusform>
            <numerusform>Ended by failed transfers at %p %: %n stations</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Done: %n station(s); the picture was lost: %1</source>
        <translation>
            <numerusform>Done: %n station; the picture was lost: %1</numerusform>
            <numerusform>Done: %n stations; the picture was lost: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Done: %n station(s)</source>
        <translation>
            <numerusform>Done: %n station</numerusform>
            <numerusform>Done: %n stations</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Band survey: %n station(s), %1 to %2 MHz</source>
        <translation>
            <numerusform>Band survey: %n station, %1 to %2 MHz</numerusform>
            <numerusform>Band survey: %n stations, %1 to %2 MHz</numerusform>
        </translation>
    </message>
</context>
</TS>
