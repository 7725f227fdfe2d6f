/*
 * Holds the kernel's simple PLL tuner table as constexpr data and answers the questions asked of
 * it: a type by number or by what a user wrote, a standard by name, the picture IF offset, which
 * parameter set a standard uses, and the television range. Band arrays are shared by parameter
 * arrays, parameter arrays are spanned by the rows of kTypes, and kRefused holds the kernel
 * numbers left out, each with its reason, so a lookup that lands on one can say why. Find tries a
 * number, then the full name, then short forms that ShortForms derives from each name, with
 * Normalized making the comparisons ignore case, spaces, '_', '-' and tabs. All arrays have static
 * storage, so the pointers and spans handed out stay valid for the whole run.
 */
#include "tuner_table/tuner_table.h"

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

namespace rastel::tuner_table {

namespace {

// The kernel's table, type by type, as tuner-types.c describes it (read at
// torvalds/linux 1434a7e347c3e9450e7062fe5e097b132d5191c8) and as Debian 12's
// 6.1 kernel builds it: every entry below was checked against the table
// compiled into its tuner-types.ko (6.1.0-58-amd64), which also has type 92.
// Limits are the kernel's "16 * MHz" whole numbers, cut as its compiler
// cuts them (16 * 999.99 is 15999).
// Bands: (limit in 62.5 kHz units, control byte, band byte), lowest first.
// Where several types share the kernel's bands, they share ours.
constexpr TunerBand kTemicPal[] = {{2244, 0x8E, 0x02}, {7412, 0x8E, 0x04}, {15999, 0x8E, 0x01}};
// Shares its limits with kTemicPal but not its band bytes, so it is a table of its own.
constexpr TunerBand kPhilipsPalI[] = {{2244, 0x8E, 0xA0}, {7412, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
constexpr TunerBand kPhilipsNtsc[] = {{2516, 0x8E, 0xA0}, {7220, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
constexpr TunerBand kPhilipsSecam[] = {{2692, 0x8E, 0xA7}, {7156, 0x8E, 0x97}, {15999, 0x8E, 0x37}};
constexpr TunerBand kPhilipsPal[] = {{2692, 0x8E, 0xA0}, {7156, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
constexpr TunerBand kTemicNtsc[] = {{2516, 0x8E, 0x02}, {7412, 0x8E, 0x04}, {15999, 0x8E, 0x01}};
constexpr TunerBand kTemicPalI[] = {{2720, 0x8E, 0x02}, {7200, 0x8E, 0x04}, {15999, 0x8E, 0x01}};
constexpr TunerBand kTemic4036fy5Ntsc[] = {{2516, 0x8E, 0xA0}, {7412, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
// Also the bands of kAlpsTsbe1PalParams, a PAL parameter set: a table's name does not limit which
// kind of parameters use it.
constexpr TunerBand kAlpsTsbh1Ntsc[] = {{2196, 0x8E, 0x01}, {6164, 0x8E, 0x02}, {15999, 0x8E, 0x08}};
// Shared by kAlpsTsbb5PalIParams, kAlpsTsbe5PalParams and kAlpsTsbc5PalParams, so a change here
// moves all three types.
constexpr TunerBand kAlpsTsbb5PalI[] = {{2132, 0x8E, 0x01}, {5620, 0x8E, 0x02}, {15999, 0x8E, 0x08}};
// The most shared table here: seven parameter sets point at it, among them kPhilipsFq1216meParams
// with its TDA9887, so any change to a limit or byte moves every one of those types.
constexpr TunerBand kTemic4006fh5Pal[] = {{2720, 0x8E, 0xA0}, {7200, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
constexpr TunerBand kAlpsTshc6Ntsc[] = {{2196, 0x8E, 0x14}, {6164, 0x8E, 0x12}, {15999, 0x8E, 0x11}};
constexpr TunerBand kTemicPalDk[] = {{2692, 0x8E, 0xA0}, {7300, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
constexpr TunerBand kPhilipsNtscM[] = {{2560, 0x8E, 0xA0}, {7264, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
constexpr TunerBand kTemic4066fy5PalI[] = {{2704, 0x8E, 0xA0}, {7264, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
constexpr TunerBand kTemic4009fr5Pal[] = {{2256, 0x8E, 0xA0}, {7424, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
constexpr TunerBand kTemic4039fr5Ntsc[] = {{2528, 0x8E, 0xA0}, {7248, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
constexpr TunerBand kLgNtscFm[] = {{3360, 0x8E, 0xA0}, {7952, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
constexpr TunerBand kSharp2u5jf5540Ntsc[] = {{2196, 0x8E, 0x01}, {5076, 0x8E, 0x02}, {15999, 0x8E, 0x08}};
constexpr TunerBand kSamsungPalTcpm9091pd27[] = {{2704, 0x8E, 0xA0}, {7424, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
constexpr TunerBand kLgPalNewTapc[] = {{2720, 0x8E, 0x01}, {7200, 0x8E, 0x02}, {15999, 0x8E, 0x08}};
// Used by both kPhilipsFm1216meMk3Params and kPhilipsFq1216lmeMk3Params, so both build the same
// four programming bytes for a frequency while their TDA9887 settings differ.
constexpr TunerBand kPhilipsFm1216meMk3[] = {{2528, 0x8E, 0x01}, {7072, 0x8E, 0x02}, {15999, 0x8E, 0x04}};
constexpr TunerBand kPhilipsPalMk[] = {{2244, 0x8E, 0x01}, {7412, 0x8E, 0xC2}, {15999, 0x8E, 0xCF}};
constexpr TunerBand kPhilipsFcv1236d[] = {{2516, 0x8E, 0xA2}, {7220, 0x8E, 0x92}, {15999, 0x8E, 0x32}};
// The bands of six parameter sets, NTSC and PAL kinds alike; kPhilipsFm1256Ih3Params is the PAL
// one.
constexpr TunerBand kPhilipsFm1236Mk3[] = {{2560, 0x8E, 0x01}, {7072, 0x8E, 0x02}, {15999, 0x8E, 0x04}};
constexpr TunerBand kPanasonicVp27[] = {{2560, 0xCE, 0x01}, {7264, 0xCE, 0x02}, {15999, 0xCE, 0x08}};
constexpr TunerBand kTnf8831bgff[] = {{2580, 0x8E, 0xA0}, {7412, 0x8E, 0x90}, {15999, 0x8E, 0x30}};
constexpr TunerBand kMicrotune4042fi5[] = {{2592, 0x8E, 0xA2}, {7312, 0x8E, 0x94}, {15999, 0x8E, 0x31}};
constexpr TunerBand kTcl2002n[] = {{2752, 0x8E, 0x01}, {7168, 0x8E, 0x02}, {15999, 0x8E, 0x08}};
constexpr TunerBand kThomsonDtt7610[] = {{2516, 0x8E, 0x39}, {7264, 0x8E, 0x3A}, {15999, 0x8E, 0x3C}};
constexpr TunerBand kPhilipsFq1286[] = {{2560, 0x8E, 0x41}, {7264, 0x8E, 0x42}, {15999, 0x8E, 0x04}};
constexpr TunerBand kTcl2002mb[] = {{2720, 0xCE, 0x01}, {7200, 0xCE, 0x02}, {15999, 0xCE, 0x08}};
constexpr TunerBand kPhilipsFq1216ameMk4[] = {{2560, 0xCE, 0x01}, {7072, 0xCE, 0x02}, {15999, 0xCE, 0x04}};
constexpr TunerBand kYmecTvf5533mf[] = {{2560, 0x8E, 0x01}, {7264, 0x8E, 0x02}, {15999, 0x8E, 0x04}};
constexpr TunerBand kThomsonDtt761x[] = {{2324, 0x8E, 0x39}, {6644, 0x8E, 0x3A}, {15999, 0x8E, 0x3C}};
constexpr TunerBand kTena9533Di[] = {{2564, 0x8E, 0x01}, {7428, 0x8E, 0x02}, {15999, 0x8E, 0x04}};
// Shared by types 63 and 78 through kPhilipsFmd1216meMk3Params and kPhilipsFmd1216mexMk3Params.
constexpr TunerBand kPhilipsFmd1216meMk3[] = {{2560, 0x86, 0x51}, {7072, 0x86, 0x52}, {15999, 0x86, 0x54}};
constexpr TunerBand kLgTdvsH06xf[] = {{2640, 0x8E, 0x01}, {7200, 0x8E, 0x02}, {15999, 0x8E, 0x04}};
constexpr TunerBand kYmecTvf66t5BDff[] = {{2564, 0x8E, 0x01}, {7428, 0x8E, 0x02}, {15999, 0x8E, 0x08}};
constexpr TunerBand kLgTaln[] = {{2196, 0x8E, 0x01}, {5972, 0x8E, 0x02}, {15999, 0x8E, 0x08}};
constexpr TunerBand kLgTalnPal[] = {{2400, 0x8E, 0x01}, {6800, 0x8E, 0x02}, {15999, 0x8E, 0x08}};
constexpr TunerBand kPhilipsTd1316[] = {{2560, 0xC8, 0xA1}, {7072, 0xC8, 0xA2}, {15999, 0xC8, 0xA4}};
constexpr TunerBand kPhilipsTuv1236d[] = {{2516, 0xCE, 0x01}, {7264, 0xCE, 0x02}, {15999, 0xCE, 0x04}};
constexpr TunerBand kTnf5335mf[] = {{2708, 0x8E, 0x01}, {7508, 0x8E, 0x02}, {15999, 0x8E, 0x08}};
constexpr TunerBand kTnf5335mfPal[] = {{2692, 0x8E, 0x01}, {7540, 0x8E, 0x02}, {15999, 0x8E, 0x08}};
constexpr TunerBand kSamsungTcpn2121p30a[] = {{2080, 0xCE, 0x05}, {5832, 0xCE, 0x06}, {15999, 0xCE, 0x0C}};
// The only table here whose control byte changes between bands: 0xFE in the lowest band, 0xF6
// above it. TelevisionWrites takes the control byte from the band it chose, so each band's own
// byte is the one sent.
constexpr TunerBand kThomsonFe6600[] = {{2560, 0xFE, 0x11}, {7072, 0xF6, 0x12}, {15999, 0xF6, 0x18}};
constexpr TunerBand kSamsungTcpg6121p30a[] = {{2340, 0xCE, 0x05}, {6856, 0xCE, 0x06}, {15999, 0xCE, 0x0C}};
constexpr TunerBand kTclMf02gip5n[] = {{2752, 0x8E, 0x01}, {7168, 0x8E, 0x02}, {15999, 0x8E, 0x04}};
// Its top limit is 13824 (864 MHz) instead of 15999, so RangeUnits cuts the upper end of the range
// to 13824, and a request above it is tuned at 13824 by TelevisionWrites' clamp.
constexpr TunerBand kPhilipsFm1216mk5[] = {{2528, 0xCE, 0x01}, {7056, 0xCE, 0x02}, {13824, 0xCE, 0x04}};
constexpr TunerBand kPartsnicPti5nf05[] = {{2132, 0x8E, 0x01}, {5876, 0x8E, 0x02}, {15999, 0x8E, 0x08}};
constexpr TunerBand kSonyBtfPxn01z[] = {{2196, 0x8E, 0x01}, {5876, 0x8E, 0x02}, {15999, 0x8E, 0x04}};
constexpr TunerBand kTenaTnf5337[] = {{2660, 0x86, 0x01}, {7460, 0x86, 0x02}, {15999, 0x86, 0x08}};
constexpr TunerBand kSonyBtfPg472z[] = {{2308, 0xC6, 0x01}, {6836, 0xC6, 0x02}, {15999, 0xC6, 0x04}};
constexpr TunerBand kSonyBtfPk467z[] = {{3524, 0xC6, 0x01}, {7476, 0xC6, 0x02}, {15999, 0xC6, 0x04}};
constexpr TunerBand kSonyBtfPb463z[] = {{2084, 0xC6, 0x01}, {5828, 0xC6, 0x02}, {15999, 0xC6, 0x04}};
// The bands of type 93, the last row of kTypes.
constexpr TunerBand kTenaTnf931dDfdr1[] = {{2578, 0x8E, 0x01}, {7410, 0x8E, 0x02}, {15999, 0x8E, 0x08}};

// The analog parameters of each type, in the kernel's order (the first is the
// default); its digital ones are left out: Rastel tunes no digital television.
constexpr TunerParams kTemicPalParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemicPal}};
constexpr TunerParams kPhilipsPalIParams[] = {{.Kind = ParamKind::Pal, .Bands = kPhilipsPalI}};
// CbFirstIfLowerFreq set: TelevisionWrites sends control and band ahead of the divider when the
// new divider is below the last one sent. Tuning down from divider 4000 to 3000 gives config,
// band, hi, lo; tuning up keeps hi, lo first.
constexpr TunerParams kPhilipsNtscParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kPhilipsNtsc, .CbFirstIfLowerFreq = true}};
constexpr TunerParams kPhilipsSecamParams[] = {{.Kind = ParamKind::Secam, .Bands = kPhilipsSecam, .CbFirstIfLowerFreq = true}};
constexpr TunerParams kPhilipsPalParams[] = {{.Kind = ParamKind::Pal, .Bands = kPhilipsPal, .CbFirstIfLowerFreq = true}};
constexpr TunerParams kTemicNtscParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kTemicNtsc}};
constexpr TunerParams kTemicPalIParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemicPalI}};
constexpr TunerParams kTemic4036fy5NtscParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kTemic4036fy5Ntsc}};
constexpr TunerParams kAlpsTsbh1NtscParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kAlpsTsbh1Ntsc}};
// NTSC-named bands under a PAL kind: TvParams matches on Kind, not on the band table, so B/G on
// type 10 finds this set.
constexpr TunerParams kAlpsTsbe1PalParams[] = {{.Kind = ParamKind::Pal, .Bands = kAlpsTsbh1Ntsc}};
constexpr TunerParams kAlpsTsbb5PalIParams[] = {{.Kind = ParamKind::Pal, .Bands = kAlpsTsbb5PalI}};
constexpr TunerParams kAlpsTsbe5PalParams[] = {{.Kind = ParamKind::Pal, .Bands = kAlpsTsbb5PalI}};
constexpr TunerParams kAlpsTsbc5PalParams[] = {{.Kind = ParamKind::Pal, .Bands = kAlpsTsbb5PalI}};
constexpr TunerParams kTemic4006fh5PalParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4006fh5Pal}};
constexpr TunerParams kAlpsTshc6NtscParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kAlpsTshc6Ntsc}};
constexpr TunerParams kTemicPalDkParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemicPalDk}};
constexpr TunerParams kPhilipsNtscMParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kPhilipsNtscM}};
constexpr TunerParams kTemic4066fy5PalIParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4066fy5PalI}};
constexpr TunerParams kTemic4006fn5MultiPalParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4066fy5PalI}};
constexpr TunerParams kTemic4009fr5PalParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4009fr5Pal}};
constexpr TunerParams kTemic4039fr5NtscParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kTemic4039fr5Ntsc}};
constexpr TunerParams kTemic4046fm5Params[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4066fy5PalI}};
constexpr TunerParams kPhilipsPalDkParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4006fh5Pal}};
// Port 2 is active but inverted for L': Tda9887For computes port2 = true != true = false there.
// For L' the norm's B of 0x84 gets 0xC0 added and only 0x40 cleared again, giving 0x84.
constexpr TunerParams kPhilipsFq1216meParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4006fh5Pal, .HasTda9887 = true, .Port1Active = true, .Port2Active = true, .Port2InvertForSecamLc = true}};
constexpr TunerParams kLgPalIFmParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4006fh5Pal}};
constexpr TunerParams kLgPalIParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4006fh5Pal}};
constexpr TunerParams kLgNtscFmParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kLgNtscFm}};
constexpr TunerParams kLgPalFmParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4006fh5Pal}};
constexpr TunerParams kLgPalParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4006fh5Pal}};
constexpr TunerParams kTemic4009fn5MultiPalFmParams[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4009fr5Pal}};
constexpr TunerParams kSharp2u5jf5540NtscParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kSharp2u5jf5540Ntsc}};
constexpr TunerParams kSamsungPalTcpm9091pd27Params[] = {{.Kind = ParamKind::Pal, .Bands = kSamsungPalTcpm9091pd27}};
constexpr TunerParams kTemic4106fh5Params[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4009fr5Pal}};
constexpr TunerParams kTemic4012fy5Params[] = {{.Kind = ParamKind::Pal, .Bands = kTemicPal}};
constexpr TunerParams kTemic4136fy5Params[] = {{.Kind = ParamKind::Ntsc, .Bands = kTemic4039fr5Ntsc}};
constexpr TunerParams kLgPalNewTapcParams[] = {{.Kind = ParamKind::Pal, .Bands = kLgPalNewTapc}};
// Band 1 gets the take-over point -2, so C's low five bits become (16 - 2) & 0x1F = 14, which
// turns the B/G norm's C of 0x70 into 0x6E. For SECAM L, band 2 takes TopSecamHigh's -2 the same
// way, and the norm's C of 0x10 becomes 0x0E.
constexpr TunerParams kPhilipsFm1216meMk3Params[] = {{.Kind = ParamKind::Pal, .Bands = kPhilipsFm1216meMk3, .CbFirstIfLowerFreq = true, .HasTda9887 = true, .Port1FmHighSensitivity = true, .Port1Active = true, .Port2Active = true, .Port2InvertForSecamLc = true, .TopMid = -2, .TopSecamMid = -2, .TopSecamHigh = -2}};
constexpr TunerParams kLgNtscNewTapcParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kLgPalNewTapc}};
constexpr TunerParams kHitachiNtscParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kLgPalNewTapc}};
constexpr TunerParams kPhilipsPalMkParams[] = {{.Kind = ParamKind::Pal, .Bands = kPhilipsPalMk}};
constexpr TunerParams kPhilipsFcv1236dParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kPhilipsFcv1236d}};
constexpr TunerParams kPhilipsFm1236Mk3Params[] = {{.Kind = ParamKind::Ntsc, .Bands = kPhilipsFm1236Mk3, .CbFirstIfLowerFreq = true, .HasTda9887 = true, .Port1FmHighSensitivity = true, .Port1Active = true, .Port2Active = true}};
constexpr TunerParams kPhilips4in1Params[] = {{.Kind = ParamKind::Ntsc, .Bands = kPhilipsFm1236Mk3}};
// Port1Active is not given here, only its inversion for L', so for L' port 1 takes the opposite of
// its state for the other standards. DefaultPllGating18 clears 0x40 of E for every standard.
constexpr TunerParams kMicrotune4049fm5Params[] = {{.Kind = ParamKind::Pal, .Bands = kTemic4009fr5Pal, .HasTda9887 = true, .FmGainNormal = true, .Port1InvertForSecamLc = true, .DefaultPllGating18 = true, .RadioIf = 1}};
// A point of -3 in all three bands gives C's low five bits (16 - 3) = 13. IntercarrierMode clears
// the 0x04 (QSS) bit that the norm table sets in B.
constexpr TunerParams kPanasonicVp27Params[] = {{.Kind = ParamKind::Ntsc, .Bands = kPanasonicVp27, .HasTda9887 = true, .IntercarrierMode = true, .TopLow = -3, .TopMid = -3, .TopHigh = -3}};
constexpr TunerParams kLgNtscTapeParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kPhilipsFm1236Mk3, .CbFirstIfLowerFreq = true, .HasTda9887 = true, .Port1FmHighSensitivity = true, .Port1Active = true, .Port2Active = true}};
constexpr TunerParams kTnf8831bgffParams[] = {{.Kind = ParamKind::Pal, .Bands = kTnf8831bgff}};
constexpr TunerParams kMicrotune4042fi5Params[] = {{.Kind = ParamKind::Ntsc, .Bands = kMicrotune4042fi5}};
constexpr TunerParams kTcl2002nParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kTcl2002n, .CbFirstIfLowerFreq = true}};
constexpr TunerParams kPhilipsFm1256Ih3Params[] = {{.Kind = ParamKind::Pal, .Bands = kPhilipsFm1236Mk3, .RadioIf = 1}};
constexpr TunerParams kThomsonDtt7610Params[] = {{.Kind = ParamKind::Ntsc, .Bands = kThomsonDtt7610}};
constexpr TunerParams kPhilipsFq1286Params[] = {{.Kind = ParamKind::Ntsc, .Bands = kPhilipsFq1286}};
constexpr TunerParams kTcl2002mbParams[] = {{.Kind = ParamKind::Pal, .Bands = kTcl2002mb}};
// Port 1 is active for every standard; port 2 is given only its inversion for L'. TopMid and all
// three SECAM points are -2, so SECAM L and L' get 14 in C's low bits in every band.
constexpr TunerParams kPhilipsFq1216ameMk4Params[] = {{.Kind = ParamKind::Pal, .Bands = kPhilipsFq1216ameMk4, .HasTda9887 = true, .Port1Active = true, .Port2InvertForSecamLc = true, .TopMid = -2, .TopSecamLow = -2, .TopSecamMid = -2, .TopSecamHigh = -2}};
constexpr TunerParams kPhilipsFq1236aMk4Params[] = {{.Kind = ParamKind::Ntsc, .Bands = kPhilipsFm1236Mk3}};
constexpr TunerParams kYmecTvf8531mfParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kPhilipsNtscM}};
constexpr TunerParams kYmecTvf5533mfParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kYmecTvf5533mf}};
constexpr TunerParams kThomsonDtt761xParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kThomsonDtt761x, .HasTda9887 = true, .FmGainNormal = true, .RadioIf = 2}};
constexpr TunerParams kTena9533DiParams[] = {{.Kind = ParamKind::Pal, .Bands = kTena9533Di}};
constexpr TunerParams kPhilipsFmd1216meMk3Params[] = {{.Kind = ParamKind::Pal, .Bands = kPhilipsFmd1216meMk3, .HasTda9887 = true, .Port2FmHighSensitivity = true, .Port1Active = true, .Port2Active = true, .Port2InvertForSecamLc = true, .Port1SetForFmMono = true}};
constexpr TunerParams kLgTdvsH06xfParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kLgTdvsH06xf}};
constexpr TunerParams kYmecTvf66t5BDffParams[] = {{.Kind = ParamKind::Pal, .Bands = kYmecTvf66t5BDff}};
// Two sets, NTSC first. M, N and NTSC-J use the first; the PAL standards and SECAM L use the
// second. L' finds no SECAM set and falls back to the first.
constexpr TunerParams kLgTalnParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kLgTaln},
    {.Kind = ParamKind::Pal, .Bands = kLgTalnPal}};
constexpr TunerParams kPhilipsTd1316Params[] = {{.Kind = ParamKind::Pal, .Bands = kPhilipsTd1316}};
constexpr TunerParams kPhilipsTuv1236dParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kPhilipsTuv1236d}};
// Same arrangement as kLgTalnParams, so L' takes the NTSC set here too.
constexpr TunerParams kTnf5335mfParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kTnf5335mf},
    {.Kind = ParamKind::Pal, .Bands = kTnf5335mfPal}};
constexpr TunerParams kSamsungTcpn2121p30aParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kSamsungTcpn2121p30a}};
constexpr TunerParams kThomsonFe6600Params[] = {{.Kind = ParamKind::Pal, .Bands = kThomsonFe6600}};
constexpr TunerParams kSamsungTcpg6121p30aParams[] = {{.Kind = ParamKind::Pal, .Bands = kSamsungTcpg6121p30a, .HasTda9887 = true, .Port1Active = true, .Port2Active = true, .Port2InvertForSecamLc = true}};
constexpr TunerParams kTclMf02gip5nParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kTclMf02gip5n, .CbFirstIfLowerFreq = true}};
constexpr TunerParams kPhilipsFmd1216mexMk3Params[] = {{.Kind = ParamKind::Pal, .Bands = kPhilipsFmd1216meMk3, .HasTda9887 = true, .Port2FmHighSensitivity = true, .FmGainNormal = true, .Port1Active = true, .Port2Active = true, .Port2InvertForSecamLc = true, .Port1SetForFmMono = true, .RadioIf = 1}};
constexpr TunerParams kPhilipsFm1216mk5Params[] = {{.Kind = ParamKind::Pal, .Bands = kPhilipsFm1216mk5, .CbFirstIfLowerFreq = true, .HasTda9887 = true, .Port1FmHighSensitivity = true, .Port1Active = true, .Port2Active = true, .Port2InvertForSecamLc = true, .TopMid = -2, .TopSecamMid = -2, .TopSecamHigh = -2}};
// A point of 4 in every band and standard: C's low bits become (16 + 4) & 0x1F = 20.
constexpr TunerParams kPhilipsFq1216lmeMk3Params[] = {{.Kind = ParamKind::Pal, .Bands = kPhilipsFm1216meMk3, .CbFirstIfLowerFreq = true, .HasTda9887 = true, .Port1Active = true, .Port2Active = true, .Port2InvertForSecamLc = true, .TopLow = 4, .TopMid = 4, .TopHigh = 4, .TopSecamLow = 4, .TopSecamMid = 4, .TopSecamHigh = 4}};
constexpr TunerParams kPartsnicPti5nf05Params[] = {{.Kind = ParamKind::Ntsc, .Bands = kPartsnicPti5nf05, .CbFirstIfLowerFreq = true}};
constexpr TunerParams kSonyBtfPxn01zParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kSonyBtfPxn01z}};
constexpr TunerParams kPhilipsFq1236Mk5Params[] = {{.Kind = ParamKind::Ntsc, .Bands = kPhilipsFm1236Mk3, .HasTda9887 = true}};
constexpr TunerParams kTenaTnf5337Params[] = {{.Kind = ParamKind::Ntsc, .Bands = kTenaTnf5337}};
// Port 1 is active for every standard; port 2 is given only its inversion for L'.
constexpr TunerParams kSonyBtfPg472zParams[] = {{.Kind = ParamKind::Pal, .Bands = kSonyBtfPg472z, .HasTda9887 = true, .Port1Active = true, .Port2InvertForSecamLc = true}};
constexpr TunerParams kSonyBtfPk467zParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kSonyBtfPk467z}};
constexpr TunerParams kSonyBtfPb463zParams[] = {{.Kind = ParamKind::Ntsc, .Bands = kSonyBtfPb463z}};
constexpr TunerParams kTenaTnf931dDfdr1Params[] = {{.Kind = ParamKind::Pal, .Bands = kTenaTnf931dDfdr1}};

// Rows are in the kernel's number order. Every number from 0 to kHighestNumber appears either here
// or in kRefused, never in both. Numbered scans this array, and Find lists ambiguous short forms
// in this order.
constexpr TunerType kTypes[] = {
    {0, "Temic PAL (4002 FH5)", "TEMIC_PAL", kTemicPalParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {1, "Philips PAL_I (FI1246 and compatibles)", "PHILIPS_PAL_I", kPhilipsPalIParams, TvStandard::I, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {2, "Philips NTSC (FI1236,FM1236 and compatibles)", "PHILIPS_NTSC", kPhilipsNtscParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {3, "Philips (SECAM+PAL_BG) (FI1216MF, FM1216MF, FR1216MF)", "PHILIPS_SECAM", kPhilipsSecamParams, TvStandard::L, Quirk::Fi1216mfStandard, 0x03, 0xA4, true, 0, 0},
    {5, "Philips PAL_BG (FI1216 and compatibles)", "PHILIPS_PAL", kPhilipsPalParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {6, "Temic NTSC (4032 FY5)", "TEMIC_NTSC", kTemicNtscParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {7, "Temic PAL_I (4062 FY5)", "TEMIC_PAL_I", kTemicPalIParams, TvStandard::I, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {8, "Temic NTSC (4036 FY5)", "TEMIC_4036FY5_NTSC", kTemic4036fy5NtscParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {9, "Alps HSBH1", "ALPS_TSBH1_NTSC", kAlpsTsbh1NtscParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {10, "Alps TSBE1", "ALPS_TSBE1_PAL", kAlpsTsbe1PalParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {11, "Alps TSBB5", "ALPS_TSBB5_PAL_I", kAlpsTsbb5PalIParams, TvStandard::I, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {12, "Alps TSBE5", "ALPS_TSBE5_PAL", kAlpsTsbe5PalParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {13, "Alps TSBC5", "ALPS_TSBC5_PAL", kAlpsTsbc5PalParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {14, "Temic PAL_BG (4006FH5)", "TEMIC_4006FH5_PAL", kTemic4006fh5PalParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {15, "Alps TSCH6", "ALPS_TSHC6_NTSC", kAlpsTshc6NtscParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {16, "Temic PAL_DK (4016 FY5)", "TEMIC_PAL_DK", kTemicPalDkParams, TvStandard::DK, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {17, "Philips NTSC_M (MK2)", "PHILIPS_NTSC_M", kPhilipsNtscMParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {18, "Temic PAL_I (4066 FY5)", "TEMIC_4066FY5_PAL_I", kTemic4066fy5PalIParams, TvStandard::I, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {19, "Temic PAL* auto (4006 FN5)", "TEMIC_4006FN5_MULTI_PAL", kTemic4006fn5MultiPalParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {20, "Temic PAL_BG (4009 FR5) or PAL_I (4069 FR5)", "TEMIC_4009FR5_PAL", kTemic4009fr5PalParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {21, "Temic NTSC (4039 FR5)", "TEMIC_4039FR5_NTSC", kTemic4039fr5NtscParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {22, "Temic PAL/SECAM multi (4046 FM5)", "TEMIC_4046FM5", kTemic4046fm5Params, TvStandard::BG, Quirk::Temic4046Standard, 0x0F, 0xA4, true, 0, 0},
    {23, "Philips PAL_DK (FI1256 and compatibles)", "PHILIPS_PAL_DK", kPhilipsPalDkParams, TvStandard::DK, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {24, "Philips PAL/SECAM multi (FQ1216ME)", "PHILIPS_FQ1216ME", kPhilipsFq1216meParams, TvStandard::BG, Quirk::Fq1216meStandard, 0x0F, 0xA4, true, 0, 0},
    {25, "LG PAL_I+FM (TAPC-I001D)", "LG_PAL_I_FM", kLgPalIFmParams, TvStandard::I, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {26, "LG PAL_I (TAPC-I701D)", "LG_PAL_I", kLgPalIParams, TvStandard::I, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {27, "LG NTSC+FM (TPI8NSR01F)", "LG_NTSC_FM", kLgNtscFmParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {28, "LG PAL_BG+FM (TPI8PSB01D)", "LG_PAL_FM", kLgPalFmParams, TvStandard::BG, Quirk::None, 0x00, 0xA5, true, 0, 0},
    {29, "LG PAL_BG (TPI8PSB11D)", "LG_PAL", kLgPalParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {30, "Temic PAL* auto + FM (4009 FN5)", "TEMIC_4009FN5_MULTI_PAL_FM", kTemic4009fn5MultiPalFmParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {31, "SHARP NTSC_JP (2U5JF5540)", "SHARP_2U5JF5540_NTSC", kSharp2u5jf5540NtscParams, TvStandard::NtscJ, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {32, "Samsung PAL TCPM9091PD27", "SAMSUNG_PAL_TCPM9091PD27", kSamsungPalTcpm9091pd27Params, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {34, "Temic PAL_BG (4106 FH5)", "TEMIC_4106FH5", kTemic4106fh5Params, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {35, "Temic PAL_DK/SECAM_L (4012 FY5)", "TEMIC_4012FY5", kTemic4012fy5Params, TvStandard::DK, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {36, "Temic NTSC (4136 FY5)", "TEMIC_4136FY5", kTemic4136fy5Params, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {37, "LG PAL (newer TAPC series)", "LG_PAL_NEW_TAPC", kLgPalNewTapcParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {38, "Philips PAL/SECAM multi (FM1216ME MK3)", "PHILIPS_FM1216ME_MK3", kPhilipsFm1216meMk3Params, TvStandard::BG, Quirk::None, 0x00, 0x19, true, 0, 0, 0x00, 0x20, FmStereo::Level4},
    {39, "LG NTSC (newer TAPC series)", "LG_NTSC_NEW_TAPC", kLgNtscNewTapcParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {40, "HITACHI V7-J180AT", "HITACHI_NTSC", kHitachiNtscParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {41, "Philips PAL_MK (FI1216 MK)", "PHILIPS_PAL_MK", kPhilipsPalMkParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {42, "Philips FCV1236D ATSC/NTSC dual in", "PHILIPS_FCV1236D", kPhilipsFcv1236dParams, TvStandard::M, Quirk::Fcv1236dNtscInput, 0x03, 0xA4, true, 848, 12848},
    {43, "Philips NTSC MK3 (FM1236MK3 or FM1236/F)", "PHILIPS_FM1236_MK3", kPhilipsFm1236Mk3Params, TvStandard::M, Quirk::None, 0x00, 0x19, true, 0, 0, 0x00, 0x00, FmStereo::Level4},
    {44, "Philips 4 in 1 (ATI TV Wonder Pro/Conexant)", "PHILIPS_4IN1", kPhilips4in1Params, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {45, "Microtune 4049 FM5", "MICROTUNE_4049FM5", kMicrotune4049fm5Params, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {46, "Panasonic VP27s/ENGE4324D", "PANASONIC_VP27", kPanasonicVp27Params, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {47, "LG NTSC (TAPE series)", "LG_NTSC_TAPE", kLgNtscTapeParams, TvStandard::M, Quirk::None, 0x00, 0x19, true, 0, 0, 0x00, 0x00, FmStereo::Level4},
    {48, "Tenna TNF 8831 BGFF)", "TNF_8831BGFF", kTnf8831bgffParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {49, "Microtune 4042 FI5 ATSC/NTSC dual in", "MICROTUNE_4042FI5", kMicrotune4042fi5Params, TvStandard::M, Quirk::Microtune4042Pump, 0x00, 0xA4, true, 912, 13728},
    {50, "TCL 2002N", "TCL_2002N", kTcl2002nParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {51, "Philips PAL/SECAM_D (FM 1256 I-H3)", "PHILIPS_FM1256_IH3", kPhilipsFm1256Ih3Params, TvStandard::DK, Quirk::None, 0x00, 0x19, true, 0, 0, 0x00, 0x00, FmStereo::Level4},
    {52, "Thomson DTT 7610 (ATSC/NTSC)", "THOMSON_DTT7610", kThomsonDtt7610Params, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 704, 15328},
    {53, "Philips FQ1286", "PHILIPS_FQ1286", kPhilipsFq1286Params, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {55, "TCL 2002MB", "TCL_2002MB", kTcl2002mbParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {56, "Philips PAL/SECAM multi (FQ1216AME MK4)", "PHILIPS_FQ1216AME_MK4", kPhilipsFq1216ameMk4Params, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {57, "Philips FQ1236A MK4", "PHILIPS_FQ1236A_MK4", kPhilipsFq1236aMk4Params, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {58, "Ymec TVision TVF-8531MF/8831MF/8731MF", "YMEC_TVF_8531MF", kYmecTvf8531mfParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {59, "Ymec TVision TVF-5533MF", "YMEC_TVF_5533MF", kYmecTvf5533mfParams, TvStandard::M, Quirk::None, 0x00, 0x00, false, 0, 0},
    {60, "Thomson DTT 761X (ATSC/NTSC)", "THOMSON_DTT761X", kThomsonDtt761xParams, TvStandard::M, Quirk::None, 0x00, 0x39, true, 912, 13808},
    {61, "Tena TNF9533-D/IF/TNF9533-B/DF", "TENA_9533_DI", kTena9533DiParams, TvStandard::BG, Quirk::None, 0x00, 0x00, false, 0, 0},
    {63, "Philips FMD1216ME MK3 Hybrid Tuner", "PHILIPS_FMD1216ME_MK3", kPhilipsFmd1216meMk3Params, TvStandard::BG, Quirk::StartupFmd1216me, 0x00, 0x19, true, 813, 13728},
    {64, "LG TDVS-H06xF", "LG_TDVS_H06XF", kLgTdvsH06xfParams, TvStandard::M, Quirk::AuxTdvsH06xf, 0x00, 0xA4, true, 864, 13808},
    {65, "Ymec TVF66T5-B/DFF", "YMEC_TVF66T5_B_DFF", kYmecTvf66t5BDffParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {66, "LG TALN series", "LG_TALN", kLgTalnParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {67, "Philips TD1316 Hybrid Tuner", "PHILIPS_TD1316", kPhilipsTd1316Params, TvStandard::BG, Quirk::StartupTd1316, 0x00, 0xA4, true, 1392, 14320},
    {68, "Philips TUV1236D ATSC/NTSC dual in", "PHILIPS_TUV1236D", kPhilipsTuv1236dParams, TvStandard::M, Quirk::Tuv1236dMode, 0x40, 0xA4, true, 864, 13824},
    {69, "Tena TNF 5335 and similar models", "TNF_5335MF", kTnf5335mfParams, TvStandard::M, Quirk::None, 0x00, 0x11, true, 0, 0},
    {70, "Samsung TCPN 2121P30A", "SAMSUNG_TCPN_2121P30A", kSamsungTcpn2121p30aParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {72, "Thomson FE6600", "THOMSON_FE6600", kThomsonFe6600Params, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 708, 13728},
    {73, "Samsung TCPG 6121P30A", "SAMSUNG_TCPG_6121P30A", kSamsungTcpg6121p30aParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {77, "TCL tuner MF02GIP-5N-E", "TCL_MF02GIP_5N", kTclMf02gip5nParams, TvStandard::M, Quirk::None, 0x00, 0x19, true, 0, 0, 0x00, 0x00, FmStereo::Level4},
    {78, "Philips FMD1216MEX MK3 Hybrid Tuner", "PHILIPS_FMD1216MEX_MK3", kPhilipsFmd1216mexMk3Params, TvStandard::BG, Quirk::StartupFmd1216me, 0x00, 0x19, true, 813, 13728},
    {79, "Philips PAL/SECAM multi (FM1216 MK5)", "PHILIPS_FM1216MK5", kPhilipsFm1216mk5Params, TvStandard::BG, Quirk::None, 0x00, 0x09, true, 0, 0, 0x88, 0x00, FmStereo::Always},
    {80, "Philips FQ1216LME MK3 PAL/SECAM w/active loopthrough", "PHILIPS_FQ1216LME_MK3", kPhilipsFq1216lmeMk3Params, TvStandard::BG, Quirk::AuxAgcFq1216lme, 0x00, 0x01, false, 0, 0},
    {81, "Partsnic (Daewoo) PTI-5NF05", "PARTSNIC_PTI_5NF05", kPartsnicPti5nf05Params, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {84, "Sony BTF-Pxn01Z", "SONY_BTF_PXN01Z", kSonyBtfPxn01zParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {85, "Philips FQ1236 MK5", "PHILIPS_FQ1236_MK5", kPhilipsFq1236Mk5Params, TvStandard::M, Quirk::None, 0x00, 0x01, false, 0, 0},
    {86, "Tena TNF5337 MFD", "TENA_TNF_5337", kTenaTnf5337Params, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {89, "Sony BTF-PG472Z PAL/SECAM", "SONY_BTF_PG472Z", kSonyBtfPg472zParams, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {90, "Sony BTF-PK467Z NTSC-M-JP", "SONY_BTF_PK467Z", kSonyBtfPk467zParams, TvStandard::NtscJ, Quirk::None, 0x00, 0xA4, true, 0, 0},
    {91, "Sony BTF-PB463Z NTSC-M", "SONY_BTF_PB463Z", kSonyBtfPb463zParams, TvStandard::M, Quirk::None, 0x00, 0xA4, true, 0, 0},
    // Newer than Debian 12's kernel: added to tuner-types.c after 6.1.
    {93, "Tena TNF931D-DFDR1", "TENA_TNF_931D_DFDR1", kTenaTnf931dDfdr1Params, TvStandard::BG, Quirk::None, 0x00, 0xA4, true, 0, 0},
};

// The kernel's types that tuner-simple does not drive, or that have no analog
// television side.
constexpr const char* kSilicon = "a silicon tuner with a register set and firmware of its own, not a four-byte PLL tuner";
// The last field holds extra whole forms separated by spaces. ShortForms adds them as written,
// without Normalized, so each must already be upper case and free of spaces, '_' and '-' to ever
// match.
constexpr RefusedType kRefused[] = {
    {4, "NoTuner", "ABSENT", "the kernel's \"no tuner\": there is nothing to tune", "NONE NOTUNER"},
    {33, "MT20xx universal", "MT2032",
     "a Microtune MT2032/MT2050, tuned through its own registers (the kernel's mt20xx.c), not a four-byte PLL tuner",
     "MT2032 MT2050 MT20XX"},
    {54, "Philips/NXP TDA 8290/8295 + 8275/8275A/18271", "PHILIPS_TDA8290",
     "a TDA8290/8295 demodulator with a silicon tuner behind its I2C gate (the kernel's tda8290.c), not a four-byte PLL tuner",
     "TDA8290 TDA8295 TDA8275 TDA8275A"},
    {62, "Philips TEA5767HN FM Radio", "TEA5767", "an FM radio chip alone: it tunes no television", "TEA5767 TEA5767HN"},
    {71, "Xceive xc2028/xc3028 tuner", "XC2028", kSilicon, "XC2028 XC3028 XCEIVE2028 XCEIVE3028"},
    {74, "Philips TDA988[5,6,7] IF PLL Demodulator", "TDA9887",
     "the IF demodulator alone, not a tuner: it sits beside one, and Rastel sets it for the tuner type that has it",
     "TDA9885 TDA9886 TDA9887 TDA988X"},
    {75, "Philips TEA5761 FM Radio", "TEA5761", "an FM radio chip alone: it tunes no television", "TEA5761"},
    {76, "Xceive 5000 tuner", "XC5000", kSilicon, "XC5000"},
    {82, "Philips CU1216L", "PHILIPS_CU1216L",
     "a DVB-C tuner: the kernel's table gives it digital parameters only, and Rastel tunes analog television", "CU1216L"},
    {83, "NXP TDA18271", "NXP_TDA18271", kSilicon, "TDA18271"},
    {87, "Xceive 4000 tuner", "XC4000", kSilicon, "XC4000"},
    {88, "Xceive 5000C tuner", "XC5000C", kSilicon, "XC5000C"},
    {92, "Silicon Labs Si2157 tuner", "SI2157", kSilicon, "SI2157"},
};

// Used only in error messages, as the top of the table's range; it has to follow the highest
// number in kTypes and kRefused, which is 93.
constexpr int kHighestNumber = 93;

// Upper case, without the spaces, '_' and '-' that people write in a model
// name one way or another ("FM1216ME MK3", "fm1216me_mk3", "FM1216ME-MK3").
std::string Normalized(std::string_view text) {
    // Only ASCII letters are upper-cased; other bytes, including '/', '\'' and non-ASCII ones,
    // pass through. For example, "fm1216me-mk3" and "FM1216ME MK3" both give "FM1216MEMK3".
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '_' || c == '-' || c == '\t') continue;
        out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return out;
}

// Strips spaces and tabs from both ends only; inner ones stay, and the result views the same
// characters as s.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Splits on spaces alone, so a tab stays inside a word. Runs of spaces yield no empty words. The
// views point into s, which must outlive them.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ') ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// A model name, whole, and each run of its leading words: "FM1216ME MK3",
// then "FM1216ME".
void AddModel(std::string_view model, std::vector<std::string>& whole, std::vector<std::string>& leading) {
    // The whole model goes in normalized, and each leading run then goes to leading. For "FM1216ME
    // MK3", whole gets "FM1216MEMK3" and leading gets "FM1216ME". The loop stops one short of all
    // words, so the whole model is never repeated as a leading form, and a one-word model adds
    // nothing to leading.
    whole.push_back(Normalized(model));
    const std::vector<std::string_view> words = Words(model);
    for (std::size_t n = 1; n < words.size(); ++n) {
        // The run is built from pointers because the words are views into model: it starts at the
        // first word and ends after word n-1, with the spaces between them included. Normalized
        // then drops those spaces.
        const std::string_view run(words.front().data(), words[n - 1].data() + words[n - 1].size() - words.front().data());
        leading.push_back(Normalized(run));
    }
}

// The short forms a type goes by, whole: its TUNER_ constant; the model
// names in its name's parentheses ("FI1216MF, FM1216MF, FR1216MF",
// "FI1236,FM1236 and compatibles", "4009 FR5) or PAL_I (4069 FR5"); what
// follows the maker before any parenthesis ("Alps TSBE1": TSBE1). And by
// their leading words ("FM1216ME" of "FM1216ME MK3"), which count only when
// no whole form matches: "FI1216" is type 5's own model, though it leads
// type 41's "FI1216 MK" too.
struct Forms {
    // Find compares whole forms in a first pass and leading forms only in a second.
    std::vector<std::string> whole, leading;
};
// Builds the forms, each normalized, from three sources: the kernel id with and without a "TUNER"
// prefix, the alias words as given, and model names taken from the name. For "Temic PAL (4002
// FH5)", the head gives the whole form "PAL", and the parenthesis gives the whole form "4002FH5"
// and the leading form "4002".
Forms ShortForms(std::string_view name, std::string_view kernelId, std::string_view aliases) {
    Forms f;
    f.whole.push_back(Normalized(kernelId));
    f.whole.push_back("TUNER" + Normalized(kernelId));
    for (std::string_view alias : Words(aliases)) f.whole.emplace_back(alias);
    // The first word is taken as the maker and skipped; a name with no space gives no head form.
    const std::size_t firstSpace = name.find(' ');
    if (firstSpace != std::string_view::npos) {
        std::string_view head = name.substr(firstSpace + 1);
        head = Trimmed(head.substr(0, head.find('(')));
        if (!head.empty()) AddModel(head, f.whole, f.leading);
    }
    // Every '(' opens a group that runs to the next ')', or to the end of the name when none
    // follows. "Temic PAL_BG (4009 FR5) or PAL_I (4069 FR5)" thus gives "4009 FR5" and "4069 FR5".
    for (std::size_t open = name.find('('); open != std::string_view::npos; open = name.find('(', open + 1)) {
        const std::size_t close = name.find(')', open);
        std::string_view inside = name.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
        while (!inside.empty()) {
            // A group splits at ',' or at " or ", whichever comes first, and skip is that
            // separator's length, 1 or 4. "FI1236,FM1236 and compatibles" gives "FI1236" and, once
            // the suffix is dropped, "FM1236".
            std::size_t cut = inside.find(',');
            const std::size_t orAt = inside.find(" or ");
            std::size_t skip = 1;
            if (orAt != std::string_view::npos && (cut == std::string_view::npos || orAt < cut)) {
                cut = orAt;
                skip = 4;
            }
            std::string_view part = Trimmed(inside.substr(0, cut));
            constexpr std::string_view kCompatibles = " and compatibles";
            if (part.ends_with(kCompatibles)) part.remove_suffix(kCompatibles.size());
            if (!part.empty()) AddModel(part, f.whole, f.leading);
            if (cut == std::string_view::npos) break;
            inside.remove_prefix(cut + skip);
        }
    }
    return f;
}

// An exact comparison against forms that are already normalized, so wanted must be normalized too.
bool Has(const std::vector<std::string>& forms, const std::string& wanted) {
    return std::find(forms.begin(), forms.end(), wanted) != forms.end();
}

// Wraps the text in double quotes as it is, without escaping any quote inside it.
std::string Quoted(std::string_view text) {
    std::string q;
    q.reserve(text.size() + 2);
    q.push_back('"');
    q.append(text);
    q.push_back('"');
    return q;
}

// Builds the same sentence for a refused type however it was named: the text as given, the
// kernel's number and name, then the row's reason.
std::string Refusal(std::string_view text, const RefusedType& r) {
    return "tuner type " + Quoted(text) + " (the kernel's " + std::to_string(r.Number) + ", " + std::string(r.Name) +
           ") is not one Rastel can tune: " + std::string(r.Reason);
}

}  // namespace

// Spans over the static arrays: they stay valid for the whole run and list their rows in number
// order.
std::span<const TunerType> Types() { return kTypes; }
std::span<const RefusedType> Refused() { return kRefused; }

// A linear scan. It returns nullptr for refused numbers and for anything outside 0 to 93,
// negatives included.
const TunerType* Numbered(int number) {
    for (const TunerType& t : kTypes) {
        if (t.Number == number) return &t;
    }
    return nullptr;
}

// Tries, in order: empty text, a number, the full kernel name of a type and then of a refused
// type, and finally short forms, whole before leading. Each stage returns at its first decision,
// so a full-name match never reaches the short forms, and any whole-form match, even an ambiguous
// one, keeps the leading forms from being tried.
const TunerType* Find(std::string_view text, std::string* why) {
    // Stores the reason only when the caller asked for one and always yields nullptr, so every
    // failure path returns through it.
    const auto fail = [&](std::string reason) -> const TunerType* {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    // Spaces and tabs at both ends are dropped before any test, and the error messages quote this
    // trimmed text.
    const std::string_view given = Trimmed(text);
    if (given.empty()) return fail("tuner type \"\" is empty: give the kernel's type number or name");

    // Taken as a number only when every character is a digit, so "-1" or "+38" go on to name
    // matching.
    if (std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // At most three digits keeps the value under 1000, so the parse cannot overflow; "038"
        // reads as 38. Longer digit strings go straight to the not-in-table message.
        if (given.size() <= 3) {
            int number = 0;
            for (char c : given) number = number * 10 + (c - '0');
            if (const TunerType* t = Numbered(number)) return t;
            for (const RefusedType& r : kRefused) {
                if (r.Number == number) return fail(Refusal(given, r));
            }
        }
        // Reached both for a number with no row in either table and for a digit string longer than
        // three digits.
        return fail("tuner type " + Quoted(given) + " is not in the kernel's table, whose types are 0 to " +
                    std::to_string(kHighestNumber));
    }

    // Normalized once; every name and form below is compared in the same shape.
    const std::string wanted = Normalized(given);
    // A full kernel name matches with case, spaces, '_' and '-' ignored, but '/', '(' and ')'
    // survive Normalized on both sides and must be written as in the table.
    for (const TunerType& t : kTypes) {
        if (Normalized(t.Name) == wanted) return &t;
    }
    for (const RefusedType& r : kRefused) {
        if (Normalized(r.Name) == wanted) return fail(Refusal(given, r));
    }

    // The whole forms first, then the leading words.
    for (const bool whole : {true, false}) {
        const TunerType* found = nullptr;
        const RefusedType* refused = nullptr;
        int matches = 0;
        std::string several;
        // Counts each matching row once and appends "number (name)" to the list used by the
        // ambiguity message.
        const auto note = [&](int number, std::string_view n) {
            ++matches;
            several += (several.empty() ? "" : ", ") + std::to_string(number) + " (" + std::string(n) + ")";
        };
        for (const TunerType& t : kTypes) {
            // The forms are rebuilt for every row on every pass. Types are given no aliases, so
            // only refused rows add any.
            const Forms f = ShortForms(t.Name, t.KernelId, {});
            if (Has(whole ? f.whole : f.leading, wanted)) {
                found = &t;
                note(t.Number, t.Name);
            }
        }
        for (const RefusedType& r : kRefused) {
            const Forms f = ShortForms(r.Name, r.KernelId, r.Aliases);
            if (Has(whole ? f.whole : f.leading, wanted)) {
                refused = &r;
                note(r.Number, r.Name);
            }
        }
        // A single match decides: the refused row's reason if the match was a refused row, else
        // the type. found and refused hold the last match seen, which here is the only one.
        if (matches == 1) return refused ? fail(Refusal(given, *refused)) : found;
        // Several matches, types and refused rows together, give the list instead of a guess and
        // end the search before the leading pass.
        if (matches > 1) return fail("tuner type " + Quoted(given) + " could be any of " + several + "; give the number");
    }
    // Reached only when neither pass matched anything.
    return fail("unknown tuner type " + Quoted(given) +
                ": neither a number of the kernel's table (0 to " + std::to_string(kHighestNumber) +
                ") nor a name or model of one of its types");
}

// Every name returned here is accepted back by StandardNamed: "B/G" loses its '/', and "NTSC-J"
// loses its '-'. "?" is returned only for a value outside the enum.
std::string_view StandardName(TvStandard standard) {
    switch (standard) {
        case TvStandard::BG: return "B/G";
        case TvStandard::DK: return "D/K";
        case TvStandard::I: return "I";
        case TvStandard::L: return "L";
        case TvStandard::Lprime: return "L'";
        case TvStandard::M: return "M";
        case TvStandard::N: return "N";
        case TvStandard::NtscJ: return "NTSC-J";
    }
    return "?";
}

// Matches exactly after normalizing: case, spaces, tabs, '_', '-' and '/' do not count, but '\''
// does. "pal b/g" becomes "PALBG" and gives B/G. "PAL" alone or "SECAM" return false and leave
// standard untouched.
bool StandardNamed(std::string_view text, TvStandard& standard) {
    // '/' and '\'' apart, the way people write them: "BG", "PAL-BG", "PAL B/G",
    // "DK", "SECAM-L", "LC" or "L-prime" for L', "NTSC", "NTSC-M" for M,
    // "PAL-N", "PAL-Nc" for N, "NTSC-JP", "J" for NTSC-J.
    std::string n;
    for (char c : Normalized(Trimmed(text))) {
        if (c != '/') n.push_back(c);
    }
    // Single letters B, G, D and K stand for their pairs; "N" is PAL-Nc's N, and "J" is NTSC-J.
    static constexpr std::pair<std::string_view, TvStandard> kNames[] = {
        {"BG", TvStandard::BG},       {"PALBG", TvStandard::BG},        {"B", TvStandard::BG},
        {"G", TvStandard::BG},        {"DK", TvStandard::DK},           {"PALDK", TvStandard::DK},
        {"D", TvStandard::DK},        {"K", TvStandard::DK},            {"I", TvStandard::I},
        {"PALI", TvStandard::I},      {"L", TvStandard::L},             {"SECAML", TvStandard::L},
        {"L'", TvStandard::Lprime},   {"LC", TvStandard::Lprime},       {"LPRIME", TvStandard::Lprime},
        {"SECAML'", TvStandard::Lprime}, {"SECAMLC", TvStandard::Lprime}, {"M", TvStandard::M},
        {"NTSC", TvStandard::M},      {"NTSCM", TvStandard::M},         {"N", TvStandard::N},
        {"PALN", TvStandard::N},      {"PALNC", TvStandard::N},         {"NTSCJ", TvStandard::NtscJ},
        {"NTSCJP", TvStandard::NtscJ}, {"NTSCMJP", TvStandard::NtscJ},  {"J", TvStandard::NtscJ},
    };
    for (const auto& [name, s] : kNames) {
        if (name == n) {
            standard = s;
            return true;
        }
    }
    return false;
}

// The other offsets are exact: 45.75 MHz is 732 units and 58.75 MHz is 940. Every standard not
// listed, and any value outside the enum, gets 623.
int IfUnits(TvStandard standard) {
    // The kernel's IFPCoff: 38.9 MHz is 622.4 units, which it takes as 623;
    // 33.95 MHz (543.2) as 543.
    switch (standard) {
        case TvStandard::Lprime: return 543;
        case TvStandard::M:
        case TvStandard::N: return 732;
        case TvStandard::NtscJ: return 940;
        case TvStandard::BG:
        case TvStandard::DK:
        case TvStandard::I:
        case TvStandard::L: break;
    }
    return 623;
}

// For type 66, whose sets are NTSC then PAL, M gives the NTSC set, B/G the PAL one, and L' finds
// no SECAM set and falls back to the NTSC set at the front. Every row of kTypes has at least one
// set, which front() needs.
const TunerParams& TvParams(const TunerType& type, TvStandard standard) {
    // SECAM L takes the PAL parameters, as the kernel's choice falls through
    // to them for every standard that is neither M/N, NTSC-J nor L'.
    ParamKind wanted = ParamKind::Pal;
    if (standard == TvStandard::M || standard == TvStandard::N || standard == TvStandard::NtscJ) wanted = ParamKind::Ntsc;
    if (standard == TvStandard::Lprime) wanted = ParamKind::Secam;
    for (const TunerParams& p : type.Params) {
        if (p.Kind == wanted) return p;
    }
    return type.Params.front();
}

// A zero Min or Max means the type gives none, and the default 704 (44 MHz) or 15328 (958 MHz)
// stands. Only the high end is then cut by the top band's limit. Every table here except
// kPhilipsFm1216mk5 ends at 15999, above 15328, so only that table's 13824 lowers it.
void RangeUnits(const TunerType& type, TvStandard standard, std::uint32_t& low, std::uint32_t& high) {
    low = type.Min ? type.Min : 44 * 16;
    high = type.Max ? type.Max : 958 * 16;
    const std::uint32_t top = TvParams(type, standard).Bands.back().Limit;
    if (top < high) high = top;
}

}  // namespace rastel::tuner_table
