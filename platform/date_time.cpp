/*
 * Works with TDateTime, a double that counts days from 1899-12-30 with the time of day as its
 * fraction. Before that day the fraction is the time's magnitude, so -1.25 means 1899-12-29 06:00.
 * SplitValue and JoinValue convert between the double and a (day, milliseconds) pair. Calendar
 * dates pass through days since 1970 (DaysFromCivil, CivilFromDays), offset by kUnixEpochDay, and
 * time arithmetic passes through one continuous millisecond count. Now reads a replaceable clock
 * under a mutex, and the two-digit years of TextoParaDataHora, Today and the local offset all
 * depend on it.
 */
#include "platform/date_time.h"

#include <cmath>
#include <ctime>
#include <mutex>

#include "platform/exceptions.h"
#include "platform/format_settings.h"
#include "platform/text.h"

namespace nfe {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01 as a TDateTime

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counting the year from March puts the leap day at the end. For 1970-01-01: y=1969, era=4,
  // yoe=369, doy=306, doe=135080, giving 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: day 0 gives 1970, 1, 1.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Splits a value into its day number and milliseconds of the day, rounding to
// the millisecond; before 1899-12-30 the fraction is the time's magnitude.
void SplitValue(TDateTime value, int64_t& day, int64_t& ms) {
  // A non-finite value, or one whose magnitude is above 2958467, is read as day 0 at midnight.
  if (!std::isfinite(value) || std::fabs(value) > 2958466.0 + 1) {
    day = 0;
    ms = 0;
    return;
  }
  const double whole = std::trunc(value);
  day = static_cast<int64_t>(whole);
  ms = std::llround(std::fabs(value - whole) * kMsPerDay);
  // Rounding can reach a full day: 0.99999999999 gives 86400000 ms, which becomes day 1 at 00:00,
  // and -1.99999999999 becomes day 0.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    day += 1;  // the next calendar day, whatever the sign
  }
}

TDateTime JoinValue(int64_t day, int64_t ms) {
  const double time = static_cast<double>(ms) / kMsPerDay;
  // For negative days the time is subtracted, matching SplitValue's magnitude rule.
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

// A continuous millisecond count, so that adding time crosses 1899-12-30 right.
int64_t ToLinearMs(TDateTime value) {
  // 1899-12-29 06:00 (-1.25) gives -86400000 + 21600000 = -64800000, so the count keeps rising
  // across day 0.
  int64_t day, ms;
  SplitValue(value, day, ms);
  return day * kMsPerDay + ms;
}

TDateTime FromLinearMs(int64_t linear) {
  // Division truncates toward zero, so a negative remainder is moved into the day below: -64800000
  // becomes day -1 with 21600000 ms, which is -1.25 again.
  int64_t day = linear / kMsPerDay;
  int64_t ms = linear % kMsPerDay;
  if (ms < 0) {
    ms += kMsPerDay;
    --day;
  }
  return JoinValue(day, ms);
}

bool ValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInAMonth(year, month);
}

bool ValidTime(int hour, int minute, int second, int milliSecond) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         milliSecond >= 0 && milliSecond < 1000;
}

// Function-local statics are built on first use, whatever the order in which static objects are
// initialised.
std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}

std::function<TDateTime()>& ClockFunction() {
  static std::function<TDateTime()> clock;
  return clock;
}

std::string Zero(int value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

const char* const kMonthShort[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                   "jul", "ago", "set", "out", "nov", "dez"};
const char* const kMonthLong[] = {"janeiro",  "fevereiro", "março",    "abril",
                                  "maio",     "junho",     "julho",    "agosto",
                                  "setembro", "outubro",   "novembro", "dezembro"};
const char* const kDayShort[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const char* const kDayLong[] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                "quinta-feira", "sexta-feira",   "sábado"};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInAMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (!ValidDate(year, month, day)) return false;
  // 1970-01-01 gives 0 + 25569.
  result = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& result) {
  if (!ValidTime(hour, minute, second, milliSecond)) return false;
  // The 60LL makes the whole sum 64-bit.
  const int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + milliSecond;
  result = static_cast<double>(ms) / kMsPerDay;
  return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int milliSecond, TDateTime& result) {
  if (!ValidDate(year, month, day) || !ValidTime(hour, minute, second, milliSecond)) return false;
  const int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + milliSecond;
  result = JoinValue(DaysFromCivil(year, month, day) + kUnixEpochDay, ms);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EVEVuException("Argumento de data inválido");
  return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond) {
  TDateTime r;
  if (!TryEncodeTime(hour, minute, second, milliSecond, r)) {
    throw EVEVuException("Argumento de hora inválido");
  }
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int milliSecond) {
  // The date is checked first so that the message says which argument was wrong.
  if (!ValidDate(year, month, day)) throw EVEVuException("Argumento de data inválido");
  TDateTime r;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, milliSecond, r)) {
    throw EVEVuException("Argumento de hora inválido");
  }
  return r;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  int64_t day, ms;
  SplitValue(value, day, ms);
  TDateTimeParts p;
  CivilFromDays(day - kUnixEpochDay, p.Year, p.Month, p.Day);
  p.MilliSecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  p.Second = static_cast<int>(ms % 60);
  ms /= 60;
  p.Minute = static_cast<int>(ms % 60);
  p.Hour = static_cast<int>(ms / 60);
  return p;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  const TDateTimeParts p = DecodeDateTime(value);
  year = p.Year;
  month = p.Month;
  day = p.Day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& milliSecond) {
  const TDateTimeParts p = DecodeDateTime(value);
  hour = p.Hour;
  minute = p.Minute;
  second = p.Second;
  milliSecond = p.MilliSecond;
}

TDateTime DateOf(TDateTime value) {
  int64_t day, ms;
  SplitValue(value, day, ms);
  return static_cast<double>(day);
}

TDateTime TimeOf(TDateTime value) {
  int64_t day, ms;
  SplitValue(value, day, ms);
  return static_cast<double>(ms) / kMsPerDay;
}

int DayOfWeek(TDateTime value) {
  int64_t day, ms;
  SplitValue(value, day, ms);
  // 1899-12-30 was a Saturday (7).
  int64_t r = (day + 6) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

namespace {

// Steps beyond the whole calendar are cut so that the arithmetic cannot overflow.
constexpr int64_t kMaxSpanSeconds = 400000000000LL;

int64_t ClampSeconds(int64_t seconds) {
  return seconds > kMaxSpanSeconds ? kMaxSpanSeconds
                                   : (seconds < -kMaxSpanSeconds ? -kMaxSpanSeconds : seconds);
}

}  // namespace

TDateTime IncMinute(TDateTime value, int64_t minutes) {
  const int64_t limit = kMaxSpanSeconds / 60;
  minutes = minutes > limit ? limit : (minutes < -limit ? -limit : minutes);
  return FromLinearMs(ToLinearMs(value) + minutes * 60000);
}

TDateTime IncSecond(TDateTime value, int64_t seconds) {
  return FromLinearMs(ToLinearMs(value) + ClampSeconds(seconds) * 1000);
}

TDateTime IncMilliSecond(TDateTime value, int64_t milliseconds) {
  const int64_t limit = kMaxSpanSeconds * 1000;
  milliseconds = milliseconds > limit ? limit : (milliseconds < -limit ? -limit : milliseconds);
  return FromLinearMs(ToLinearMs(value) + milliseconds);
}

// Letters are matched without regard to case, and a run of the same letter is one token. A quoted
// span is copied as literal text, and an unterminated quote copies to the end. Any other character
// is copied as it is.
std::string FormatDateTime(const std::string& mask, TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  std::string out;
  // Only letters update this, so in "hh:mm" the colon keeps 'h' and "mm" gives minutes, while in
  // "dd/mm" it gives the month.
  char lastToken = 0;  // 'h' after an hour, so "mm" then means minutes
  size_t i = 0;
  while (i < mask.size()) {
    const char c = mask[i];
    const char lc = Lower(c);
    if (c == '"' || c == '\'') {
      const size_t end = mask.find(c, i + 1);
      const size_t stop = end == std::string::npos ? mask.size() : end;
      out.append(mask, i + 1, stop - i - 1);
      i = stop == mask.size() ? stop : stop + 1;
      continue;
    }
    size_t run = 1;
    if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 'n' || lc == 's' || lc == 'z') {
      while (i + run < mask.size() && Lower(mask[i + run]) == lc) ++run;
    }
    switch (lc) {
      case 'y':
        // One or two y's give two digits; three or more give four.
        out += run <= 2 ? Zero(p.Year % 100, 2) : Zero(p.Year, 4);
        break;
      case 'm':
        if (lastToken == 'h' && run <= 2) {
          out += run == 1 ? std::to_string(p.Minute) : Zero(p.Minute, 2);
        } else if (run == 1) {
          out += std::to_string(p.Month);
        } else if (run == 2) {
          out += Zero(p.Month, 2);
        } else {
          // "mmm" gives the short month name and four or more m's the long one; "n" always means
          // minutes.
          out += run == 3 ? kMonthShort[p.Month - 1] : kMonthLong[p.Month - 1];
        }
        break;
      case 'd':
        if (run <= 2) {
          out += run == 1 ? std::to_string(p.Day) : Zero(p.Day, 2);
        } else {
          const int dow = DayOfWeek(value) - 1;
          out += run == 3 ? kDayShort[dow] : kDayLong[dow];
        }
        break;
      case 'h':
        out += run == 1 ? std::to_string(p.Hour) : Zero(p.Hour, 2);
        break;
      case 'n':
        out += run == 1 ? std::to_string(p.Minute) : Zero(p.Minute, 2);
        break;
      case 's':
        out += run == 1 ? std::to_string(p.Second) : Zero(p.Second, 2);
        break;
      case 'z':
        // One or two z's give the milliseconds unpadded, and three or more pad them to three
        // digits.
        out += run >= 3 ? Zero(p.MilliSecond, 3) : std::to_string(p.MilliSecond);
        break;
      default:
        out.push_back(c);
        break;
    }
    if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 'n' || lc == 's' || lc == 'z') {
      lastToken = lc;
    }
    i += run;
  }
  return out;
}

std::string FormatarDataHoraBr(TDateTime value, const std::string& mask) {
  return FormatDateTime(mask.empty() ? "DD/MM/YYYY hh:nn:ss" : mask, value);
}

namespace {

// Reads "h:n[:s[.zzz]]"; false when it is no valid time.
bool ReadTime(std::string_view text, int64_t& ms) {
  const std::vector<std::string> parts = Split(text, ':');
  if (parts.size() < 2 || parts.size() > 3) return false;
  int64_t h, n, s = 0, z = 0;
  if (!EhSoDigitos(parts[0]) || !TryStrToInt(parts[0], h)) return false;
  if (!EhSoDigitos(parts[1]) || !TryStrToInt(parts[1], n)) return false;
  if (parts.size() == 3) {
    std::string sec = parts[2];
    const size_t dot = sec.find_first_of(".,");
    if (dot != std::string::npos) {
      std::string frac = sec.substr(dot + 1);
      sec.erase(dot);
      if (!EhSoDigitos(frac)) return false;
      frac = (frac + "000").substr(0, 3);
      TryStrToInt(frac, z);
    }
    if (!EhSoDigitos(sec) || !TryStrToInt(sec, s)) return false;
  }
  if (h > 23 || n > 59 || s > 59) return false;
  ms = ((h * 60 + n) * 60 + s) * 1000 + z;
  return true;
}

}  // namespace

// Any text it cannot read gives 0 rather than an error.
TDateTime TextoParaDataHora(std::string_view text, std::string_view format) {
  std::string s = Trim(text);
  if (s.empty() || s == "0" || s.size() > 64) return 0;
  // Date and time may be joined by "T", as in XML.
  const size_t t = s.find_first_of("Tt");
  if (t != std::string::npos && t > 0 && t + 1 < s.size() && EhDigito(s[t - 1]) &&
      EhDigito(s[t + 1])) {
    s[t] = ' ';
  }
  if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) s.pop_back();
  // A trailing "+hh:mm", "-hh:mm" or "±hhmm" after a time is a time-zone designator.
  const size_t colon = s.find(':');
  if (colon != std::string::npos) {
    // Dashes in the date lie before the first colon and stay. A sign after it is cut without being
    // applied, so the result is the wall-clock time as written.
    const size_t sign = s.find_last_of("+-");
    if (sign != std::string::npos && sign > colon) s.erase(sign);
  }
  s = Trim(s);

  std::string datePart = s, timePart;
  const size_t blank = s.find(' ');
  if (blank != std::string::npos) {
    datePart = s.substr(0, blank);
    timePart = Trim(s.substr(blank + 1));
  }
  for (char& c : datePart) {
    // "2-5-2024", "2.5.2024" and "2/5/2024" are all split on '/'.
    if (c == '.' || c == '-') c = '/';
  }
  const std::vector<std::string> parts = Split(datePart, '/');
  if (parts.size() != 3) return 0;
  int64_t nums[3];
  for (int k = 0; k < 3; ++k) {
    if (!EhSoDigitos(parts[k]) || parts[k].size() > 4 || !TryStrToInt(parts[k], nums[k])) {
      return 0;
    }
  }
  // Order of day, month and year from the format's letters.
  std::string order;
  const std::string fmt =
      LowerCase(format.empty() ? FormatSettings().ShortDateFormat : std::string(format));
  for (char c : fmt) {
    if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == std::string::npos)
      order.push_back(c);
  }
  // A four-digit first field forces year-month-day, so ISO-style dates are read the same under any
  // ShortDateFormat.
  if (order.size() != 3 || parts[0].size() == 4) order = "ymd";
  int64_t year = 0, month = 0, day = 0;
  for (int k = 0; k < 3; ++k) {
    if (order[static_cast<size_t>(k)] == 'y') year = nums[k];
    if (order[static_cast<size_t>(k)] == 'm') month = nums[k];
    if (order[static_cast<size_t>(k)] == 'd') day = nums[k];
  }
  const size_t yearDigits = parts[order.find('y')].size();
  if (yearDigits <= 2) {
    // Two-digit years fall within 50 years before the current year and 49 after.
    int cy, cm, cd;
    DecodeDate(Today(), cy, cm, cd);
    // If the current year were 2050, the pivot would be 2000: "05" gives 2005 and "99" gives 2099.
    // One-digit years use the same window.
    const int64_t pivot = cy - 50;
    year += (pivot / 100) * 100;
    if (year < pivot) year += 100;
  }
  TDateTime date;
  if (!TryEncodeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                     date)) {
    return 0;
  }
  int64_t ms = 0;
  if (!timePart.empty() && !ReadTime(timePart, ms)) return 0;
  // date holds a whole number of days here, so the cast loses nothing.
  return JoinValue(static_cast<int64_t>(date), ms);
}

TDateTime UnixToDateTime(int64_t unixSeconds) {
  // Beyond the years 1-9999 there is no date; keep the arithmetic in range.
  if (unixSeconds > 253402300800LL || unixSeconds < -62135596800LL) return 0;
  return FromLinearMs((unixSeconds + kUnixEpochDay * 86400) * 1000);
}

int64_t DateTimeToUnix(TDateTime value) {
  const int64_t linear = ToLinearMs(value);
  int64_t seconds = linear / 1000;
  // Rounds toward negative infinity, so 1.5 s before 1970 gives -2 and not -1.
  if (linear % 1000 < 0) --seconds;
  return seconds - kUnixEpochDay * 86400;
}

TDateTime DataHoraLocalDeUnix(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm lt {};
  localtime_r(&t, &lt);
  // Seconds of the local wall clock counted from the Unix epoch.
  int64_t local = unixSeconds + lt.tm_gmtoff;
  return UnixToDateTime(local);
}

TDateTime SystemNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // tm_sec can be 60 during a leap second, and ValidTime would make EncodeDateTime throw, so it is
  // held at 59.
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                        static_cast<int>(ts.tv_nsec / 1000000));
}

TDateTime Now() {
  // The clock is copied under the lock and called outside it. A clock that calls Now or SetClock
  // does not deadlock, and a concurrent SetClock does not swap it out mid-call.
  std::function<TDateTime()> clock;
  {
    std::lock_guard<std::mutex> lock(ClockMutex());
    clock = ClockFunction();
  }
  return clock ? clock() : SystemNow();
}

TDateTime Today() { return DateOf(Now()); }

// Passing an empty function brings back the system clock.
void SetClock(std::function<TDateTime()> clock) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  ClockFunction() = std::move(clock);
}

int DeslocamentoLocalMinutos() { return DeslocamentoLocalMinutosEm(Now()); }

int DeslocamentoLocalMinutosEm(TDateTime localDateTime) {
  const TDateTimeParts p = DecodeDateTime(localDateTime);
  tm local{};
  local.tm_year = p.Year - 1900;
  local.tm_mon = p.Month - 1;
  local.tm_mday = p.Day;
  local.tm_hour = p.Hour;
  local.tm_min = p.Minute;
  local.tm_sec = p.Second;
  // A tm_isdst of -1 lets mktime decide whether summer time applies at that local time; tzset
  // picks up a changed TZ first. A time mktime cannot convert gives an offset of 0.
  local.tm_isdst = -1;
  tzset();
  const time_t t = mktime(&local);
  if (t == static_cast<time_t>(-1)) return 0;
  tm back{};
  if (localtime_r(&t, &back) == nullptr) return 0;
  return static_cast<int>(back.tm_gmtoff / 60);
}

std::string DeslocamentoLocalCompacto() {
  const int offset = DeslocamentoLocalMinutos();
  const int magnitude = offset < 0 ? -offset : offset;
  // An offset of -180 minutes gives "-0300".
  return std::string(offset < 0 ? "-" : "+") + Zero(magnitude / 60, 2) + Zero(magnitude % 60, 2);
}

}  // namespace nfe
