#pragma once
// TDateTime: days since 1899-12-30 as a double; the fraction is the time of
// day. 0 means "no date". Every building, splitting and formatting goes
// through here; times are rounded to the millisecond when split, so a value
// built from 16:13:00 never reads back as 16:12:59.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nfe {

using TDateTime = double;

struct TDateTimeParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

// Throw EVEVuException for an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int milliSecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int milliSecond);
// Non-throwing forms: false for an invalid date or time.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& result);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int milliSecond, TDateTime& result);

TDateTimeParts DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& milliSecond);

TDateTime DateOf(TDateTime value);  // the date part only
TDateTime TimeOf(TDateTime value);  // the time part only
int DayOfWeek(TDateTime value);     // 1 = Sunday ... 7 = Saturday
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
TDateTime IncMinute(TDateTime value, int64_t minutes);
TDateTime IncSecond(TDateTime value, int64_t seconds);
TDateTime IncMilliSecond(TDateTime value, int64_t milliseconds);

// Masks: yyyy (four-digit year), yy, mm/m (month, or minutes right after an
// hour), dd/d, hh/h, nn/n (minutes), ss/s, zzz (milliseconds); "/" and ":"
// always print as themselves, quoted text is copied.
std::string FormatDateTime(const std::string& mask, TDateTime value);
// "DD/MM/YYYY hh:nn:ss" by default.
std::string FormatarDataHoraBr(TDateTime value, const std::string& mask = "");

// A date-time from text: "" and "0" give 0; a trailing time-zone designator
// ("Z", "+03:00", "-0300") is dropped; ".", "-" and "/" separate the date's
// parts, ":" the time's; the date is read in the order of `format` (the
// regional short date form when empty; a first part of four digits is read as
// year-month-day) followed by an optional time after a blank or "T".
// Unreadable text gives 0.
TDateTime TextoParaDataHora(std::string_view text, std::string_view format = "");

// Unix time (UTC seconds) <-> TDateTime in UTC.
TDateTime UnixToDateTime(int64_t unixSeconds);
int64_t DateTimeToUnix(TDateTime value);
// Local date-time (under TZ) of a UTC instant.
TDateTime DataHoraLocalDeUnix(int64_t unixSeconds);

// The one clock of the program (local time). Tests replace it.
TDateTime Now();
TDateTime Today();
void SetClock(std::function<TDateTime()> clock);  // empty restores the system clock
// This computer's own clock (local time), which tests do not set: only for
// measuring another machine's clock against this one's.
TDateTime SystemNow();

// The machine's current offset from UTC in minutes east of UTC, from the C
// library's local time under TZ (tests set TZ), and as "+HHMM"/"-HHMM".
int DeslocamentoLocalMinutos();
int DeslocamentoLocalMinutosEm(TDateTime localDateTime);
std::string DeslocamentoLocalCompacto();

}  // namespace nfe
