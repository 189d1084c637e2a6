/*
 * Tests the date-time routines: serial days counted from 1899-12-30, negative values whose
 * fraction still means a time of day, millisecond round trips, rejection of invalid parts, format
 * masks, text parsing, the replaceable clock, Unix conversion and the local offset under TZ.
 * ScopedTimeZone and testing::TRelogioFixo change state the whole process shares (TZ and the
 * clock) for one scope only. Each test therefore restores both before the next test runs.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "platform/exceptions.h"
#include "platform/format_settings.h"
#include "platform/testing/relogio_fixo.h"

namespace nfe {
namespace {

// Sets TZ for one test and restores the previous value.
class ScopedTimeZone {
 public:
  // Keeps the current TZ, if there is one, before overwriting it. tzset() then makes the C library
  // read TZ again, so local-time calls see the new zone at once.
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) {
      had_ = true;
      old_ = old;
    }
    setenv("TZ", tz, 1);
    tzset();
  }
  // Puts back the saved TZ, or removes it when none was set, and calls tzset() again so that later
  // tests see the original zone.
  ~ScopedTimeZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // had_ tells an unset TZ apart from one set to empty text, which old_ alone could not do.
  bool had_ = false;
  std::string old_;
};

TEST(DateTimeTest, DaysCountFrom18991230) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1899, 12, 31), 1);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  // Day 61 and not 62: from day 2 on 1 January, adding 31 January days and 28 February days
  // reaches 61.
  EXPECT_EQ(EncodeDate(1900, 3, 1), 61);  // 1900 is no leap year
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569);
  EXPECT_EQ(EncodeDate(2024, 2, 29), 45351);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
}

// For a negative value the date is the integer part toward zero, and the time is the size of the
// fraction. So -1.25 reads as day -1 at 06:00, not as day -2 at 18:00.
TEST(DateTimeTest, BeforeTheEpochTheFractionIsTheTimeOfDay) {
  const TDateTime v = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
  EXPECT_DOUBLE_EQ(v, -1.25);
  const TDateTimeParts p = DecodeDateTime(v);
  EXPECT_EQ(p.Year, 1899);
  EXPECT_EQ(p.Month, 12);
  EXPECT_EQ(p.Day, 29);
  EXPECT_EQ(p.Hour, 6);
  // -0.5 truncates to day 0, so it reads as noon on 30 December 1899 itself.
  EXPECT_EQ(FormatarDataHoraBr(-0.5), "30/12/1899 12:00:00");
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_DOUBLE_EQ(TimeOf(-1.25), 0.25);
  // Adding time walks across the boundary in calendar order.
  EXPECT_EQ(FormatarDataHoraBr(IncMinute(v, 18 * 60 + 30)), "30/12/1899 00:30:00");
  // Subtracting 20 seconds straight from the double would give -10/86400, which reads as
  // 30/12/1899 00:00:10. The expected 23:59:50 of the day before shows that the step is taken on
  // the calendar.
  EXPECT_EQ(FormatarDataHoraBr(IncSecond(EncodeDateTime(1899, 12, 30, 0, 0, 10, 0), -20)),
            "29/12/1899 23:59:50");
  // The same holds for milliseconds: 200 ms minus 300 ms lands at 23:59:59.900 of the previous
  // day.
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz",
                           IncMilliSecond(EncodeDateTime(1899, 12, 30, 0, 0, 0, 200), -300)),
            "29/12/1899 23:59:59.900");
}

// Each of 9 dates is crossed with 7 times, 63 values in all, and each must decode to exactly its
// parts. This includes 16:12:59.999 and 16:13:00.000, which differ by one millisecond and must
// stay apart.
TEST(DateTimeTest, RoundTripsAtMillisecondEdges) {
  const int dates[][3] = {{1899, 12, 29}, {1899, 12, 30}, {1899, 12, 31},
                          {1900, 1, 1},   {1900, 2, 28},  {2000, 2, 29},
                          {2024, 12, 31}, {1, 1, 1},      {9999, 12, 31}};
  const int times[][4] = {{0, 0, 0, 0},      {0, 0, 0, 1},    {16, 13, 0, 0}, {16, 12, 59, 999},
                          {23, 59, 59, 999}, {12, 0, 0, 500}, {7, 7, 7, 7}};
  for (const auto& d : dates) {
    for (const auto& t : times) {
      const TDateTime v = EncodeDateTime(d[0], d[1], d[2], t[0], t[1], t[2], t[3]);
      const TDateTimeParts p = DecodeDateTime(v);
      EXPECT_EQ(p.Year, d[0]);
      EXPECT_EQ(p.Month, d[1]);
      EXPECT_EQ(p.Day, d[2]);
      EXPECT_EQ(p.Hour, t[0]);
      EXPECT_EQ(p.Minute, t[1]);
      EXPECT_EQ(p.Second, t[2]);
      EXPECT_EQ(p.MilliSecond, t[3]) << d[0] << "-" << d[1] << "-" << d[2] << " " << t[0];
    }
  }
  // A value a hair below a full second reads as that second, never one earlier.
  const TDateTime built = EncodeDate(2024, 5, 10) + 16.0 / 24 + 13.0 / 1440;
  // built adds 16/24 and 13/1440 as separate doubles, so the sum need not equal the encoded
  // 16:13:00 exactly. Rounding to the millisecond when splitting still reads it as 16:13:00.
  EXPECT_EQ(FormatDateTime("hh:nn:ss", built), "16:13:00");
  // nextafter toward zero gives the largest double below built.
  EXPECT_EQ(FormatDateTime("hh:nn:ss", std::nextafter(built, 0.0)), "16:13:00");
  // Just below midnight rounds into the next day.
  EXPECT_EQ(FormatarDataHoraBr(EncodeDate(2024, 12, 31) + 0.9999999999), "01/01/2025 00:00:00");
}

TEST(DateTimeTest, InvalidPartsAreRejected) {
  // r starts at 123, so the check after the failed calls proves that the Try forms leave the
  // result untouched when they fail.
  TDateTime r = 123;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, r));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1, r));
  // Year 0 is refused; year 1 is the first year accepted.
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, r));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, r));
  EXPECT_FALSE(TryEncodeDateTime(2024, 1, 1, 0, 60, 0, 0, r));
  EXPECT_EQ(r, 123);
  EXPECT_THROW(EncodeDate(2024, 4, 31), EVEVuException);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EVEVuException);
  // Values that are no date decode as the null date instead of failing.
  EXPECT_EQ(FormatarDataHoraBr(std::numeric_limits<double>::quiet_NaN()), "30/12/1899 00:00:00");
  // 1e300 lies far outside the day range and, like NaN, decodes as the null date.
  EXPECT_EQ(FormatarDataHoraBr(1e300), "30/12/1899 00:00:00");
  // Increments by the extreme int64 counts must return without throwing, whatever value they give.
  EXPECT_NO_THROW(IncMinute(0, INT64_MAX));
  EXPECT_NO_THROW(IncSecond(0, INT64_MIN));
  EXPECT_NO_THROW(IncMilliSecond(0, INT64_MAX));
}

TEST(DateTimeTest, CalendarHelpers) {
  // DayOfWeek numbers Sunday as 1. Day 0 is a Saturday, and 25 December 1899, five days earlier,
  // is a Monday, which checks the count backwards across the epoch.
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 5, 12)), 1);   // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 25)), 2);  // Monday
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2023, 2), 28);
  // A month out of range gives 0 days instead of throwing.
  EXPECT_EQ(DaysInAMonth(2023, 13), 0);
}

TEST(FormatDateTimeTest, Masks) {
  // v is 5 March 2024 07:08:09.045, so every part differs from its zero-padded form, and the masks
  // show which parts are padded.
  const TDateTime v = EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
  struct Case {
    const char* mask;
    const char* expected;
  } cases[] = {
      {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-03-05T07:08:09"},
      {"DD/MM/YYYY hh:nn:ss", "05/03/2024 07:08:09"},
      {"d/m/yy h:n:s.zzz", "5/3/24 7:8:9.045"},
      {"hh:mm", "07:08"},  // "mm" after an hour means minutes
      {"yymmdd", "240305"},
      {"'dia' dd", "dia 05"},
      {"dddd, d 'de' mmmm", "terça-feira, 5 de março"},
      {"ddd mmm", "ter mar"},
      {"", ""},
  };
  // Upper-case DD/MM/YYYY act as the lower-case forms. dddd, ddd, mmmm and mmm give Portuguese day
  // and month names, and an empty mask gives empty text.
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.mask, v), c.expected) << c.mask;
  EXPECT_EQ(FormatarDataHoraBr(v), "05/03/2024 07:08:09");
  EXPECT_EQ(FormatarDataHoraBr(v, "DD/MM/YYYY"), "05/03/2024");
  // An unclosed quote copies the rest of the mask as text instead of failing.
  EXPECT_EQ(FormatDateTime("'unterminated", v), "unterminated");
}

TEST(TextoParaDataHoraTest, ReadsTheRegionalFormAndIsoText) {
  // The clock is fixed so the results do not depend on the day the test runs. Two-digit years read
  // 24 as 2024 and 80 as 1980.
  testing::TRelogioFixo clock(EncodeDate(2026, 6, 1));
  struct Case {
    const char* text;
    const char* expected;  // "" for 0
  } cases[] = {
      {"", ""},
      {"0", ""},
      {"29/02/2024", "2024-02-29 00:00:00"},
      {"29.02.2024 16:13:05", "2024-02-29 16:13:05"},
      {"29-02-2024 16:13", "2024-02-29 16:13:00"},
      {"2024-02-29T16:13:05-03:00", "2024-02-29 16:13:05"},
      {"2024-02-29T16:13:05Z", "2024-02-29 16:13:05"},
      {"2024-02-29 16:13:05+0100", "2024-02-29 16:13:05"},
      {"1/2/24", "2024-02-01 00:00:00"},
      {"1/2/80", "1980-02-01 00:00:00"},
      {"30/12/1899", ""},  // the null date itself
      {"31/02/2024", ""},
      {"29/02/2024 25:00", ""},
      {"abc", ""},
      {"1/2", ""},
      {"12/12/2024 10:xx", ""},
  };
  for (const Case& c : cases) {
    const TDateTime v = TextoParaDataHora(c.text);
    // An empty expected text means the result must be exactly 0, the "no date" value. This
    // includes 30/12/1899, which encodes to 0 and so cannot be told apart from a failure.
    if (*c.expected == 0) {
      EXPECT_EQ(v, 0) << c.text;
    } else {
      EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", v), c.expected) << c.text;
    }
  }
  // An explicit month-first format takes the place of the regional one.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", TextoParaDataHora("02/29/2024", "mm/dd/yyyy")),
            "2024-02-29");
  // FormatSettings() gives a shared object. It is saved and put back so that the change to
  // ShortDateFormat does not reach other tests.
  const TFormatSettings saved = FormatSettings();
  FormatSettings().ShortDateFormat = "yyyy/mm/dd";
  // With a year-first regional form, "." still works as the date separator.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", TextoParaDataHora("2024.02.29")), "2024-02-29");
  FormatSettings() = saved;
  // A 100000-digit string must simply give 0.
  EXPECT_EQ(TextoParaDataHora(std::string(100000, '1')), 0);
}

TEST(ClockTest, SettableClockAndUnixTime) {
  const TDateTime fixed = EncodeDateTime(2024, 1, 2, 3, 4, 5, 6);
  {
    testing::TRelogioFixo clock(fixed);
    EXPECT_EQ(Now(), fixed);
    EXPECT_EQ(Today(), EncodeDate(2024, 1, 2));
  }
  // Once the fixed clock leaves scope, Now() follows the system clock again and no longer equals
  // the fixed value.
  EXPECT_NE(Now(), fixed);
  EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 1)), 0);
  // (45293 - 25569) days × 86400 + 3 × 3600 + 4 × 60 + 5 = 1704153600 + 11045 = 1704164645.
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2024, 1, 2, 3, 4, 5, 0)), 1704164645);
  EXPECT_EQ(FormatarDataHoraBr(UnixToDateTime(1704164645)), "02/01/2024 03:04:05");
  // Before the epoch the instant is still a day plus a time of day: (-1 - 25569) × 86400 + 6 ×
  // 3600 = -2209226400. Converting back gives -1.25 again.
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0)), -2209226400);
  EXPECT_EQ(UnixToDateTime(-2209226400), -1.25);
}

TEST(ClockTest, LocalOffsetFollowsTz) {
  {
    ScopedTimeZone tz("America/Sao_Paulo");
    // The fixed clock fixes the instant whose offset is read, so the result does not depend on the
    // season in which the test runs.
    testing::TRelogioFixo clock(EncodeDateTime(2024, 6, 1, 12, 0, 0, 0));
    EXPECT_EQ(DeslocamentoLocalMinutos(), -180);
    EXPECT_EQ(DeslocamentoLocalCompacto(), "-0300");
    // Daylight saving time in January 2018.
    EXPECT_EQ(DeslocamentoLocalMinutosEm(EncodeDateTime(2018, 1, 15, 12, 0, 0, 0)), -120);
  }
  {
    ScopedTimeZone tz("Asia/Kolkata");
    testing::TRelogioFixo clock(EncodeDateTime(2024, 6, 1, 12, 0, 0, 0));
    // A half-hour zone checks that the minutes survive in the compact form: 330 minutes east
    // prints as +0530.
    EXPECT_EQ(DeslocamentoLocalCompacto(), "+0530");
  }
  {
    ScopedTimeZone tz("UTC");
    // There is no fixed clock here, because UTC has offset 0 at any instant.
    EXPECT_EQ(DeslocamentoLocalMinutos(), 0);
    EXPECT_EQ(DeslocamentoLocalCompacto(), "+0000");
  }
}

}  // namespace
}  // namespace nfe
