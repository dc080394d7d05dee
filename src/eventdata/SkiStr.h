#pragma once
// Fixed-length text fields of the records: N UTF-16 units plus a terminating NUL, held
// inline so that a record is a plain block of bytes. N is also the width of the matching
// text column of the event file.

#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstddef>

template <std::size_t N>
class TSkiStrArray {
 public:
  static constexpr std::size_t Capacity = N;

  constexpr TSkiStrArray() = default;

  // The characters up to the first NUL.
  QString Get() const {
    const auto end = std::find(fData.begin(), fData.end(), u'\0');
    return QString::fromUtf16(fData.data(), static_cast<qsizetype>(end - fData.begin()));
  }

  // Clears the field and copies at most N units of text; longer text is cut silently. A cut
  // that would split a surrogate pair drops its high half as well.
  void Set(QStringView text) {
    fData.fill(u'\0');
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), N);
    if (n < static_cast<std::size_t>(text.size()) && n > 0 && text[n - 1].isHighSurrogate() &&
        text[n].isLowSurrogate())
      --n;
    for (std::size_t i = 0; i < n; ++i) fData[i] = text[i].unicode();
  }

  bool IsEmpty() const { return fData[0] == u'\0'; }
  // The raw units (N + 1 of them, NUL-terminated).
  const char16_t* Data() const { return fData.data(); }

  friend bool operator==(const TSkiStrArray&, const TSkiStrArray&) = default;

 private:
  std::array<char16_t, N + 1> fData{};
};

using TSkiStrArray2 = TSkiStrArray<2>;
using TSkiStrArray3 = TSkiStrArray<3>;
using TSkiStrArray4 = TSkiStrArray<4>;
using TSkiStrArray5 = TSkiStrArray<5>;
using TSkiStrArray6 = TSkiStrArray<6>;
using TSkiStrArray7 = TSkiStrArray<7>;
using TSkiStrArray8 = TSkiStrArray<8>;
using TSkiStrArray14 = TSkiStrArray<14>;
using TSkiStrArray16 = TSkiStrArray<16>;
using TSkiStrArray18 = TSkiStrArray<18>;
using TSkiStrArray20 = TSkiStrArray<20>;
using TSkiStrArray30 = TSkiStrArray<30>;
using TSkiStrArray31 = TSkiStrArray<31>;
using TSkiStrArray40 = TSkiStrArray<40>;
using TSkiStrArray50 = TSkiStrArray<50>;
using TSkiStrArray255 = TSkiStrArray<255>;
