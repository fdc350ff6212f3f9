/*
 * Converts between Gregorian and Chinese lunar dates by computing the calendar from astronomy
 * instead of stored tables. The sun's apparent longitude, from truncated series, locates the 24
 * solar terms. A series in the lunation number locates new moons. Both instants are turned into
 * civil days in China time through deltaT and a time-zone offset. Cache builds the solar terms of
 * each Gregorian year and the month layout of each sui lazily, under one mutex. fromSolar,
 * toSolar, monthLength and leapMonth read those layouts, and the remaining functions turn numbers
 * into Chinese names. Every answer is limited to FirstYear..LastYear.
 */
#include "lunarcalendar.h"

#include <QStringList>

#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace Lunar {

namespace {

// ---------------------------------------------------------------------------
// Astronomy (Meeus, "Astronomical Algorithms", 2nd ed.)

constexpr double Pi = 3.14159265358979323846;
// Multiplying by Rad turns degrees into radians; dividing turns radians back into degrees.
constexpr double Rad = Pi / 180.0;
// The Julian Day used as the origin of tau and of the decimal year in chinaDay.
constexpr double J2000 = 2451545.0;
// Eight hours as a fraction of a day, added to UT Julian days.
constexpr double ChinaOffsetDays = 8.0 / 24.0;
// Until 1928 the almanac was reckoned in Beijing local time (116°25' E);
// China Standard Time (120° E) from 1929 on.
constexpr double BeijingOffsetDays = (7.0 + 45.0 / 60 + 40.0 / 3600) / 24.0;
// Compared with UT Julian days in chinaDay. Subtracting eight hours gives the UT instant at which
// that day begins in China.
constexpr double StandardTimeFrom = 2425612.5 - ChinaOffsetDays; // 1929-01-01 0h

// Each term adds a * cos(b + c * tau) to its series.
struct Term
{
    double a, b, c;
};

// Earth, heliocentric, truncated VSOP87 (Meeus, appendix III).
constexpr Term L0[] = {
    {175347046, 0, 0}, {3341656, 4.6692568, 6283.0758500}, {34894, 4.62610, 12566.15170},
    {3497, 2.7441, 5753.3849}, {3418, 2.8289, 3.5231}, {3136, 3.6277, 77713.7715},
    {2676, 4.4181, 7860.4194}, {2343, 6.1352, 3930.2097}, {1324, 0.7425, 11506.7698},
    {1273, 2.0371, 529.6910}, {1199, 1.1096, 1577.3435}, {990, 5.233, 5884.927},
    {902, 2.045, 26.298}, {857, 3.508, 398.149}, {780, 1.179, 5223.694},
    {753, 2.533, 5507.553}, {505, 4.583, 18849.228}, {492, 4.205, 775.523},
    {357, 2.920, 0.067}, {317, 5.849, 11790.629}, {284, 1.899, 796.298},
    {271, 0.315, 10977.079}, {243, 0.345, 5486.778}, {206, 4.806, 2544.314},
    {205, 1.869, 5573.143}, {202, 2.458, 6069.777}, {156, 0.833, 213.299},
    {132, 3.411, 2942.463}, {126, 1.083, 20.775}, {115, 0.645, 0.980},
    {103, 0.636, 4694.003}, {102, 0.976, 15720.839}, {102, 4.267, 7.114},
    {99, 6.21, 2146.17}, {98, 0.68, 155.42}, {86, 5.98, 161000.69},
    {85, 1.30, 6275.96}, {85, 3.67, 71430.70}, {80, 1.81, 17260.15},
    {79, 3.04, 12036.46}, {75, 1.76, 5088.63}, {74, 3.50, 3154.69},
    {74, 4.68, 801.82}, {70, 0.83, 9437.76}, {62, 3.98, 8827.39},
    {61, 1.82, 7084.90}, {57, 2.78, 6286.60}, {56, 4.39, 14143.50},
    {56, 3.47, 6279.55}, {52, 0.19, 12139.55}, {52, 1.33, 1748.02},
    {51, 0.28, 5856.48}, {49, 0.49, 1194.45}, {41, 5.37, 8429.24},
    {41, 2.40, 19651.05}, {39, 6.17, 10447.39}, {37, 6.04, 10213.29},
    {37, 2.57, 1059.38}, {36, 1.71, 2352.87}, {36, 1.78, 6812.77},
    {33, 0.59, 17789.85}, {30, 0.44, 83996.85}, {30, 2.74, 1349.87},
    {25, 3.16, 4690.48},
};
constexpr Term L1[] = {
    {628331966747, 0, 0}, {206059, 2.678235, 6283.075850}, {4303, 2.6351, 12566.1517},
    {425, 1.590, 3.523}, {119, 5.796, 26.298}, {109, 2.966, 1577.344},
    {93, 2.59, 18849.23}, {72, 1.14, 529.69}, {68, 1.87, 398.15},
    {67, 4.41, 5507.55}, {59, 2.89, 5223.69}, {56, 2.17, 155.42},
    {45, 0.40, 796.30}, {36, 0.47, 775.52}, {29, 2.65, 7.11},
    {21, 5.34, 0.98}, {19, 1.85, 5486.78}, {19, 4.97, 213.30},
    {17, 2.99, 6275.96}, {16, 0.03, 2544.31}, {16, 1.43, 2146.17},
    {15, 1.21, 10977.08}, {12, 2.83, 1748.02}, {12, 3.26, 5088.63},
    {12, 5.27, 1194.45}, {12, 2.08, 4694.00}, {11, 0.77, 553.57},
    {10, 1.30, 6286.60}, {10, 4.24, 1349.87}, {9, 2.70, 242.73},
    {9, 5.64, 951.72}, {8, 5.30, 2352.87}, {6, 2.65, 9437.76},
    {6, 4.67, 4690.48},
};
constexpr Term L2[] = {
    {52919, 0, 0}, {8720, 1.0721, 6283.0758}, {309, 0.867, 12566.152},
    {27, 0.05, 3.52}, {16, 5.19, 26.30}, {16, 3.68, 155.42},
    {10, 0.76, 18849.23}, {9, 2.06, 77713.77}, {7, 0.83, 775.52},
    {5, 4.66, 1577.34}, {4, 1.03, 7.11}, {4, 3.44, 5573.14},
    {3, 5.14, 796.30}, {3, 6.05, 5507.55}, {3, 1.19, 242.73},
    {3, 6.12, 529.69}, {3, 0.31, 398.15}, {3, 2.28, 553.57},
    {2, 4.38, 5223.69}, {2, 3.75, 0.98},
};
constexpr Term L3[] = {
    {289, 5.844, 6283.076}, {35, 0, 0}, {17, 5.49, 12566.15},
    {3, 5.20, 155.42}, {1, 4.72, 3.52}, {1, 5.30, 18849.23},
    {1, 5.97, 242.73},
};
constexpr Term L4[] = {{114, 3.142, 0}, {8, 4.13, 6283.08}, {1, 3.84, 12566.15}};
constexpr Term L5[] = {{1, 3.14, 0}};

constexpr Term B0[] = {
    {280, 3.199, 84334.662}, {102, 5.422, 5507.553}, {80, 3.88, 5223.69},
    {44, 3.70, 2352.87}, {32, 4.00, 1577.34},
};
constexpr Term B1[] = {{9, 3.90, 5507.55}, {6, 1.73, 5223.69}};

constexpr Term R0[] = {
    {100013989, 0, 0}, {1670700, 3.0984635, 6283.0758500}, {13956, 3.05525, 12566.15170},
    {3084, 5.1985, 77713.7715}, {1628, 1.1739, 5753.3849}, {1576, 2.8469, 7860.4194},
    {925, 5.453, 11506.770}, {542, 4.564, 3930.210}, {472, 3.661, 5884.927},
    {346, 0.964, 5507.553}, {329, 5.900, 5223.694}, {307, 0.299, 5573.143},
    {243, 4.273, 11790.629}, {212, 5.847, 1577.344}, {186, 5.022, 10977.079},
    {175, 3.012, 18849.228}, {110, 5.055, 5486.778}, {98, 0.89, 6069.78},
    {86, 5.69, 15720.84}, {86, 1.27, 161000.69}, {85, 0.27, 17260.15},
    {63, 0.92, 529.69}, {57, 2.01, 83996.85}, {56, 5.24, 71430.70},
    {49, 3.25, 2544.31}, {47, 2.58, 775.52}, {45, 5.54, 9437.76},
    {43, 6.01, 6275.96}, {39, 5.36, 4694.00}, {38, 2.39, 8827.39},
    {37, 0.83, 19651.05}, {37, 4.90, 12139.55}, {36, 1.67, 12036.46},
    {35, 1.84, 2942.46}, {33, 0.24, 7084.90}, {32, 0.18, 5088.63},
    {32, 1.78, 398.15}, {28, 1.21, 6286.60}, {28, 1.90, 6279.55},
    {26, 4.59, 10447.39},
};
constexpr Term R1[] = {
    {103019, 1.107490, 6283.075850}, {1721, 1.0644, 12566.1517}, {702, 3.142, 0},
    {32, 1.02, 18849.23}, {31, 2.84, 5507.55}, {25, 1.32, 5223.69},
    {18, 1.42, 1577.34}, {10, 5.91, 10977.08}, {9, 1.42, 6275.96},
    {9, 0.27, 5486.78},
};
constexpr Term R2[] = {
    {4359, 5.7846, 6283.0758}, {124, 5.579, 12566.152}, {12, 3.14, 0},
    {9, 3.63, 77713.77}, {6, 1.87, 5573.14}, {3, 5.47, 18849.23},
};
constexpr Term R3[] = {{145, 4.273, 6283.076}, {7, 3.92, 12566.15}};
constexpr Term R4[] = {{4, 2.56, 6283.08}};

// Sums one series at time tau; the template takes each table's length from its type.
template<std::size_t N>
double sumSeries(const Term (&terms)[N], double tau)
{
    double s = 0;
    for (const Term &t : terms)
        s += t.a * std::cos(t.b + t.c * tau);
    return s;
}

// std::fmod keeps the sign of x, so -30 becomes -30 + 360 = 330. The result lies in [0, 360).
double normDeg(double x)
{
    x = std::fmod(x, 360.0);
    return x < 0 ? x + 360.0 : x;
}

// Apparent geocentric longitude of the sun in degrees, for a Julian
// Ephemeris Day (Meeus ch. 25, higher accuracy).
double apparentSolarLongitude(double jde)
{
    // tau is counted in Julian millennia of 365250 days from J2000.
    const double tau = (jde - J2000) / 365250.0;
    // The powers of tau are applied in nested (Horner) form. The division by 1e8 rescales the
    // integer amplitudes, giving L in radians and R as a distance.
    const double l = (sumSeries(L0, tau)
                      + tau * (sumSeries(L1, tau)
                               + tau * (sumSeries(L2, tau)
                                        + tau * (sumSeries(L3, tau)
                                                 + tau * (sumSeries(L4, tau)
                                                          + tau * sumSeries(L5, tau))))))
                     / 1e8;
    const double r = (sumSeries(R0, tau)
                      + tau * (sumSeries(R1, tau)
                               + tau * (sumSeries(R2, tau)
                                        + tau * (sumSeries(R3, tau) + tau * sumSeries(R4, tau)))))
                     / 1e8;
    // Latitude only enters the FK5 correction through tan(beta), which is
    // below 1e-5 and negligible here.
    const double t = tau * 10.0;
    // Heliocentric longitude plus 180 degrees is the geocentric one. The value may exceed 360
    // until normDeg is applied at the end.
    double theta = l / Rad + 180.0;
    // to the FK5 system
    theta -= 0.09033 / 3600.0;
    // nutation in longitude (ch. 22, short form, 0.5" accuracy)
    const double omega = (125.04452 - 1934.136261 * t) * Rad;
    const double ls = (280.4665 + 36000.7698 * t) * Rad;
    const double lm = (218.3165 + 481267.8813 * t) * Rad;
    // The nutation result is in arcseconds, like the aberration below. Both are divided by 3600 on
    // return.
    const double dpsi = -17.20 * std::sin(omega) - 1.32 * std::sin(2 * ls)
                        - 0.23 * std::sin(2 * lm) + 0.21 * std::sin(2 * omega);
    // aberration
    const double aberration = -20.4898 / r;
    return normDeg(theta + (dpsi + aberration) / 3600.0);
}

// Delta T = TT - UT in seconds (Espenak and Meeus polynomials).
double deltaT(double year)
{
    // Piecewise polynomials, each in its own reference year. year is a decimal year, so there is
    // no jump inside a year, only at the boundaries.
    if (year < 1900) {
        const double t = year - 1860;
        return 7.62 + 0.5737 * t - 0.251754 * t * t + 0.01680668 * t * t * t
               - 0.0004473624 * t * t * t * t + std::pow(t, 5) / 233174;
    }
    if (year < 1920) {
        const double t = year - 1900;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t
               - 0.000197 * t * t * t * t;
    }
    if (year < 1941) {
        const double t = year - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    }
    if (year < 1961) {
        const double t = year - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    }
    if (year < 1986) {
        const double t = year - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    }
    if (year < 2005) {
        const double t = year - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t
               + 0.000651814 * std::pow(t, 4) + 0.00002373599 * std::pow(t, 5);
    }
    if (year < 2050) {
        const double t = year - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    // After 2049, a parabola in centuries from 1820, with a linear term in 2150 - year.
    const double u = (year - 1820) / 100;
    return -20 + 32 * u * u - 0.5628 * (2150 - year);
}

// The day (Julian Day Number) in Chinese civil time of an instant in TT.
int chinaDay(double jde)
{
    // A decimal year good enough to choose and evaluate the deltaT polynomial.
    const double year = 2000.0 + (jde - J2000) / 365.25;
    // TT minus deltaT gives UT; deltaT is in seconds, hence the division by 86400.
    const double jd = jde - deltaT(year) / 86400.0;
    const double offset = jd < StandardTimeFrom ? BeijingOffsetDays : ChinaOffsetDays;
    // Julian days begin at noon, so +0.5 moves the day boundary to midnight before adding the zone
    // offset. For example, JD 2451545.0 (noon UT) + 0.5 + 8/24 floors to 2451545, at 20:00 China
    // time.
    return static_cast<int>(std::floor(jd + 0.5 + offset));
}

// True new moon number k (k = 0: 2000-01-06) as a Julian Ephemeris Day
// (Meeus ch. 49).
double newMoonJde(int k)
{
    // T in Julian centuries, at 1236.85 lunations per century.
    const double T = k / 1236.85;
    const double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    // The mean new moon. The corrections below turn it into the true one.
    double jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * T2 - 0.000000150 * T3
                 + 0.00000000073 * T4;
    // E scales the terms containing M, and E * E scales those containing 2M.
    const double E = 1 - 0.002516 * T - 0.0000074 * T2;
    const double M = (2.5534 + 29.10535670 * k - 0.0000014 * T2 - 0.00000011 * T3) * Rad;
    const double Mp = (201.5643 + 385.81693528 * k + 0.0107582 * T2 + 0.00001238 * T3
                       - 0.000000058 * T4)
                      * Rad;
    const double F = (160.7108 + 390.67050284 * k - 0.0016118 * T2 - 0.00000227 * T3
                      + 0.000000011 * T4)
                     * Rad;
    const double Om = (124.7746 - 1.56375588 * k + 0.0020672 * T2 + 0.00000215 * T3) * Rad;

    jde += -0.40720 * std::sin(Mp) + 0.17241 * E * std::sin(M) + 0.01608 * std::sin(2 * Mp)
           + 0.01039 * std::sin(2 * F) + 0.00739 * E * std::sin(Mp - M)
           - 0.00514 * E * std::sin(Mp + M) + 0.00208 * E * E * std::sin(2 * M)
           - 0.00111 * std::sin(Mp - 2 * F) - 0.00057 * std::sin(Mp + 2 * F)
           + 0.00056 * E * std::sin(2 * Mp + M) - 0.00042 * std::sin(3 * Mp)
           + 0.00042 * E * std::sin(M + 2 * F) + 0.00038 * E * std::sin(M - 2 * F)
           - 0.00024 * E * std::sin(2 * Mp - M) - 0.00017 * std::sin(Om)
           - 0.00007 * std::sin(Mp + 2 * M) + 0.00004 * std::sin(2 * Mp - 2 * F)
           + 0.00004 * std::sin(3 * M) + 0.00003 * std::sin(Mp + M - 2 * F)
           + 0.00003 * std::sin(2 * Mp + 2 * F) - 0.00003 * std::sin(Mp + M + 2 * F)
           + 0.00003 * std::sin(Mp - M + 2 * F) - 0.00002 * std::sin(Mp - M - 2 * F)
           - 0.00002 * std::sin(3 * Mp + M) + 0.00002 * std::sin(4 * Mp);

    // planetary arguments
    static constexpr double A[14][3] = {
        {299.77, 0.107408, 0.000325}, {251.88, 0.016321, 0.000165},
        {251.83, 26.651886, 0.000164}, {349.42, 36.412478, 0.000126},
        {84.66, 18.206239, 0.000110}, {141.74, 53.303771, 0.000062},
        {207.14, 2.453732, 0.000060}, {154.84, 7.306860, 0.000056},
        {34.52, 27.261239, 0.000047}, {207.19, 0.121824, 0.000042},
        {291.34, 1.844379, 0.000040}, {161.72, 24.198154, 0.000037},
        {239.56, 25.513099, 0.000035}, {331.55, 3.592518, 0.000023},
    };
    // Adds the fourteen planetary corrections. Only the first argument has a T2 term.
    for (int i = 0; i < 14; ++i) {
        double arg = A[i][0] + A[i][1] * k;
        if (i == 0)
            arg -= 0.009173 * T2;
        jde += A[i][2] * std::sin(arg * Rad);
    }
    return jde;
}

// The China civil day on which new moon k falls.
int newMoonDay(int k)
{
    return chinaDay(newMoonJde(k));
}

// Julian Day Number at 0h of January 1 as a Julian Day.
double januaryFirst(int year)
{
    // toJulianDay gives the day number counted from noon, so -0.5 gives the instant at 0h UT.
    return static_cast<double>(QDate(year, 1, 1).toJulianDay()) - 0.5;
}

// Solar term i of a Gregorian year (0: 小寒 at 285 degrees … 23: 冬至 at 270).
double solarTermJde(int year, int i)
{
    // For example, i = 0 gives 285 and i = 23 gives 285 + 345 = 630, normalised to 270.
    const double target = normDeg(285.0 + 15.0 * i);
    // First guess: 5.5 days after January 1, plus i mean term spacings, so i = 23 starts near day
    // 355.5.
    double jde = januaryFirst(year) + 5.5 + 15.2184 * i;
    for (int iter = 0; iter < 20; ++iter) {
        // std::remainder keeps diff within [-180, 180], so a longitude of 359.9 against a target
        // of 0 gives +0.1 instead of -359.9.
        const double diff = std::remainder(target - apparentSolarLongitude(jde), 360.0);
        // Degrees are converted into days at the sun's mean rate, a little over one day per
        // degree.
        jde += diff * 365.2422 / 360.0;
        // Stops once the error is under 1e-7 degree; otherwise the estimate after 20 rounds is
        // returned.
        if (std::abs(diff) < 1e-7)
            break;
    }
    return jde;
}

// ---------------------------------------------------------------------------
// Calendar

const char *const TermNames[24] = {
    "小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨",
    "立夏", "小满", "芒种", "夏至", "小暑", "大暑", "立秋", "处暑",
    "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至",
};

using YearTerms = std::array<int, 24>; // days (JDN) of the solar terms

// The months from the month-11 holding the winter solstice of year S-1 up to
// the one holding the solstice of year S ("sui" S).
struct Sui
{
    // 13 when a leap month is present.
    int count = 0;                 // 12 or 13
    std::array<int, 14> start{};   // first days (JDN); start[count] opens the next sui
    // Month numbers 1..12. A leap month repeats the number of the month before it.
    std::array<int, 13> number{};
    std::array<bool, 13> leap{};
    // Months before month 1 belong to lunar year S - 1, the rest to S.
    std::array<int, 13> year{};    // lunar year of each month
};

// The one holder of computed terms and suis, shared by all callers.
class Cache
{
public:
    // Built on first use, with initialisation the language makes thread-safe.
    static Cache &instance()
    {
        static Cache cache;
        return cache;
    }

    // Solar terms of a Gregorian year, FirstYear-1 .. LastYear+1.
    const YearTerms *terms(int year)
    {
        // The range is checked before locking. Callers outside it get nullptr; every caller that
        // dereferences the result checks the range first.
        if (year < FirstYear - 1 || year > LastYear + 1)
            return nullptr;
        // One mutex guards both vectors, so a year is computed once even when several threads ask
        // for it.
        std::lock_guard lock(m_mutex);
        return termsLocked(year);
    }

    // Sui S, FirstYear .. LastYear+1.
    const Sui *sui(int s)
    {
        // The range reaches LastYear + 1 because dates late in December, and months 11 and 12, lie
        // in the next sui.
        if (s < FirstYear || s > LastYear + 1)
            return nullptr;
        std::lock_guard lock(m_mutex);
        auto &slot = m_sui[s - FirstYear];
        if (!slot)
            slot = buildSui(s);
        // Points into a vector that is never resized after construction, so the pointer stays
        // valid for the life of the program.
        return &*slot;
    }

private:
    // Terms cover FirstYear-1..LastYear+1 (three more than the year span); suis cover
    // FirstYear..LastYear+1 (two more).
    Cache()
        : m_terms(LastYear - FirstYear + 3)
        , m_sui(LastYear - FirstYear + 2)
    {}

    // The caller must hold m_mutex. buildSui runs under the lock taken in sui(), so calling
    // terms() there would lock the non-recursive std::mutex twice.
    const YearTerms *termsLocked(int year)
    {
        auto &slot = m_terms[year - (FirstYear - 1)];
        if (!slot) {
            YearTerms t;
            // Each term is stored as its China civil day, not as an instant.
            for (int i = 0; i < 24; ++i)
                t[i] = chinaDay(solarTermJde(year, i));
            slot = t;
        }
        return &*slot;
    }

    // Index k of the new moon whose day is the latest one not after `day`.
    static int lunationOnOrBefore(int day)
    {
        // An estimate from the mean lunation, counted from about the day of k = 0. The loops then
        // correct it with true new moon days, which may differ from the estimate by a day or more.
        int k = static_cast<int>(std::floor((day - 2451550.1) / 29.530588861));
        while (newMoonDay(k) > day)
            --k;
        // After both loops, newMoonDay(k) <= day < newMoonDay(k + 1).
        while (newMoonDay(k + 1) <= day)
            ++k;
        return k;
    }

    Sui buildSui(int s)
    {
        const YearTerms &prev = *termsLocked(s - 1);
        const YearTerms &cur = *termsLocked(s);
        // k0 starts the month holding the winter solstice of S - 1, and k1 the one holding the
        // solstice of S.
        const int k0 = lunationOnOrBefore(prev[23]);
        const int k1 = lunationOnOrBefore(cur[23]);

        Sui sui;
        // 12 or 13, the number of new moons between the two solstice months.
        sui.count = k1 - k0;
        // count + 1 starts are stored, so start[count] is the first day of the month holding the
        // solstice of S.
        for (int i = 0; i <= sui.count; ++i)
            sui.start[i] = newMoonDay(k0 + i);

        // The major terms (中气) of the sui: the solstice of S-1, then 大寒 …
        // 冬至 of S.
        std::array<int, 13> major{};
        // The odd indices of cur are the major terms, from cur[1] to cur[23], the solstice of S,
        // giving 13 days in all.
        major[0] = prev[23];
        for (int j = 0; j < 12; ++j)
            major[j + 1] = cur[2 * j + 1];
        // True when some major term falls in [start[i], start[i + 1]).
        auto hasMajorTerm = [&](int i) {
            for (int d : major)
                if (d >= sui.start[i] && d < sui.start[i + 1])
                    return true;
            return false;
        };

        // A 12-month sui counts as already having its leap, so none is marked. In a 13-month sui,
        // only the first month after i = 0 without a major term becomes leap.
        bool leapFound = sui.count == 12;
        // Starting at 10, the first increment gives 11 to the solstice month. A leap month skips
        // the increment and keeps the previous number.
        int number = 10;
        int lunarYear = s - 1;
        for (int i = 0; i < sui.count; ++i) {
            if (!leapFound && i > 0 && !hasMajorTerm(i)) {
                leapFound = true;
                sui.leap[i] = true;
            } else {
                // Numbers run 11, 12, 1, …; reaching 1 switches the year to S. For example, with a
                // leap month at i = 5, the months are 11, 12, 1, 2, 3, leap 3, 4, … 10.
                number = number % 12 + 1;
                if (number == 1)
                    lunarYear = s;
            }
            sui.number[i] = number;
            sui.year[i] = lunarYear;
        }
        return sui;
    }

    std::mutex m_mutex;
    std::vector<std::optional<YearTerms>> m_terms;
    std::vector<std::optional<Sui>> m_sui;
};

// A null sui means the month was not found.
struct MonthRef
{
    const Sui *sui = nullptr;
    int index = -1;
};

// The month of lunar year `year` with the given number and leap flag.
MonthRef findMonth(int year, int month, bool leap)
{
    if (month < 1 || month > 12)
        return {};
    // Months 11 and 12 of a lunar year lie in the next sui.
    const Sui *s = Cache::instance().sui(month >= 11 ? year + 1 : year);
    if (!s)
        return {};
    // The year must match too, because one sui holds months 11 and 12 of one lunar year and 1 to
    // 10 of the next.
    for (int i = 0; i < s->count; ++i)
        if (s->number[i] == month && s->leap[i] == leap && s->year[i] == year)
            return {s, i};
    return {};
}

} // namespace

bool isSupported(QDate date)
{
    return date.isValid() && date.year() >= FirstYear && date.year() <= LastYear;
}

LunarDate fromSolar(QDate date)
{
    if (!isSupported(date))
        return {};
    // The day number is in the same form as the stored term and new moon days.
    const int day = static_cast<int>(date.toJulianDay());
    // Not null here: isSupported bounds the year, and year + 1 is still within the sui range. Days
    // on or after the start of the month holding this year's December solstice belong to the next
    // sui.
    const Sui *s = Cache::instance().sui(date.year());
    if (day >= s->start[s->count])
        s = Cache::instance().sui(date.year() + 1);
    for (int i = 0; i < s->count; ++i) {
        // The first month whose successor starts after the day holds it; the day of the month is
        // counted from 1.
        if (day < s->start[i + 1])
            return {s->year[i], s->number[i], day - s->start[i] + 1, s->leap[i]};
    }
    return {};
}

QDate toSolar(const LunarDate &lunar)
{
    const MonthRef m = findMonth(lunar.year, lunar.month, lunar.leap);
    // An unknown month or a day below 1 gives an invalid date.
    if (!m.sui || lunar.day < 1)
        return {};
    const int first = m.sui->start[m.index];
    // The month length is 29 or 30 days, so day 30 of a 29-day month gives an invalid date.
    if (lunar.day > m.sui->start[m.index + 1] - first)
        return {};
    const QDate date = QDate::fromJulianDay(first + lunar.day - 1);
    // Months of lunar year LastYear can fall in Gregorian year LastYear + 1, for example a late
    // month 12. Such dates are rejected.
    return isSupported(date) ? date : QDate();
}

QDate toSolar(int year, int month, int day, bool leap)
{
    return toSolar(LunarDate{year, month, day, leap});
}

int monthLength(int year, int month, bool leap)
{
    const MonthRef m = findMonth(year, month, leap);
    // Gives 0 when there is no such month in the range.
    return m.sui ? m.sui->start[m.index + 1] - m.sui->start[m.index] : 0;
}

int leapMonth(int year)
{
    // A leap month of a lunar year lies in sui year or year + 1 (leap 11 or 12). The result is 0
    // when neither holds one.
    for (int s : {year, year + 1}) {
        const Sui *sui = Cache::instance().sui(s);
        if (!sui)
            continue;
        for (int i = 0; i < sui->count; ++i)
            if (sui->leap[i] && sui->year[i] == year)
                return sui->number[i];
    }
    return 0;
}

QString monthName(int month, bool leap, MonthStyle style)
{
    static const char *const traditional[12] = {"正月", "二月", "三月", "四月", "五月", "六月",
                                                "七月", "八月", "九月", "十月", "冬月", "腊月"};
    static const char *const numeric[12] = {"正月", "二月", "三月", "四月", "五月", "六月",
                                            "七月", "八月", "九月", "十月", "十一月", "十二月"};
    if (month < 1 || month > 12)
        return {};
    // The two styles differ only in the names of months 11 and 12.
    const char *name = (style == MonthStyle::Traditional ? traditional : numeric)[month - 1];
    return (leap ? QStringLiteral("闰") : QString()) + QString::fromUtf8(name);
}

QString dayName(int day)
{
    static const char *const digits[10] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (day < 1 || day > 30)
        return {};
    // 10, 20 and 30 are handled apart, because digits[0] is empty and would give the wrong name.
    if (day == 10)
        return QStringLiteral("初十");
    if (day == 20)
        return QStringLiteral("二十");
    if (day == 30)
        return QStringLiteral("三十");
    static const char *const tens[3] = {"初", "十", "廿"};
    // day / 10 picks the prefix: 1-9 initial, 11-19 ten, 21-29 twenty. For example, 23 gives
    // tens[2] + digits[3].
    return QString::fromUtf8(tens[day / 10]) + QString::fromUtf8(digits[day % 10]);
}

QString lunarDateToStr(const LunarDate &lunar, MonthStyle style)
{
    if (!lunar.isValid())
        return {};
    return monthName(lunar.month, lunar.leap, style) + dayName(lunar.day);
}

QString lunarDateToStr(QDate date, MonthStyle style)
{
    return lunarDateToStr(fromSolar(date), style);
}

QString ganzhiYear(int lunarYear)
{
    static const QString stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
    static const QString branches = QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
    // The double modulo keeps n in 0..59 even for years below 4. For example, 2024 gives 2020 % 60
    // = 40, that is stems[0] and branches[4].
    const int n = ((lunarYear - 4) % 60 + 60) % 60;
    return QString(stems.at(n % 10)) + branches.at(n % 12);
}

QString zodiac(int lunarYear)
{
    static const QString animals = QStringLiteral("鼠牛虎兔龙蛇马羊猴鸡狗猪");
    // Same base year as ganzhiYear: 2024 gives 2020 % 12 = 4.
    return QString(animals.at(((lunarYear - 4) % 12 + 12) % 12));
}

QList<QPair<QDate, QString>> solarTerms(int year)
{
    QList<QPair<QDate, QString>> result;
    if (year < FirstYear || year > LastYear)
        return result;
    // Not null: the year was range-checked above.
    const YearTerms &t = *Cache::instance().terms(year);
    for (int i = 0; i < 24; ++i)
        result.append({QDate::fromJulianDay(t[i]), QString::fromUtf8(TermNames[i])});
    return result;
}

QString solarTerm(QDate date)
{
    if (!isSupported(date))
        return {};
    const YearTerms &t = *Cache::instance().terms(date.year());
    const int day = static_cast<int>(date.toJulianDay());
    // At most one term falls on any day, since the terms are about fifteen days apart.
    for (int i = 0; i < 24; ++i)
        if (t[i] == day)
            return QString::fromUtf8(TermNames[i]);
    return {};
}

} // namespace Lunar
