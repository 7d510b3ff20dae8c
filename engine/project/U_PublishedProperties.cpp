/*
 * Turns objects into trees of named text and number values and back, driven by each class's table
 * of published properties. WriteProperties and ReadProperties walk a table in order and hand each
 * entry to WriteProperty or ReadProperty. Those pick the text form by the property's kind and
 * recurse into child stores for sets, owned objects and collection items. Reading carries a
 * slash-separated path so each EPropertyStoreError names the failing value, and any table reached
 * through an owned object or a collection is first checked against the type the property recorded.
 * The value forms at the end (Boolean words, decimal integers, 20-digit extended-float hex) serve
 * both directions.
 */
#include "engine/project/U_PublishedProperties.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/base/U_Format.h"

namespace orv {

// Folds only ASCII 'A'..'Z' by adding 32 ('Q', 81, becomes 'q', 113); any other byte, including
// UTF-8 bytes, must match exactly, and texts of different byte length never match.
bool SameAsciiText(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        char a = A[i], b = B[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
        if (a != b) return false;
    }
    return true;
}

namespace {

template <class I>
std::optional<I> ParseDecimal(std::string_view Text) {
    // from_chars does not accept a leading '+', so one is stripped here; "+-5" is then refused
    // instead of being read as -5, while "-5" goes straight to from_chars.
    if (!Text.empty() && Text.front() == '+') {
        Text.remove_prefix(1);
        if (!Text.empty() && Text.front() == '-') return std::nullopt;
    }
    if (Text.empty()) return std::nullopt;
    I Value{};
    const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, 10);
    // Out-of-range text ("2147483648" for int32) reports an error and gives nothing, and trailing
    // bytes ("12 ") fail the full-length check.
    if (Ec != std::errc() || End != Text.data() + Text.size()) return std::nullopt;
    return Value;
}

// Joins path segments with '/': "" and "Count" give "Count", "segments/Item0" and "Streams" give
// "segments/Item0/Streams".
std::string ChildPath(const std::string& Path, std::string_view Name) {
    return Path.empty() ? std::string(Name) : Path + "/" + std::string(Name);
}

// Text quoted in an error message: at most 40 bytes.
std::string Quoted(const std::string& Text) {
    return "\"" + (Text.size() > 40 ? Text.substr(0, 40) + "..." : Text) + "\"";
}

// The callers depend on [[noreturn]]: the lines after a failed parse would otherwise dereference
// an empty optional.
[[noreturn]] void BadValue(const std::string& Path, const std::string& Text, std::string_view What) {
    throw EPropertyStoreError(orv::Format("%s: %s is not %s", {Path, Quoted(Text), std::string(What)}));
}

// Tables are reached through plain function pointers, so the type that the property or collection
// recorded at build time is compared with the type the table was built for. A mismatch throws
// logic_error, not EPropertyStoreError.
const TPropertyTable& CheckedTable(TPropertyTableFn Fn, std::type_index Expected) {
    const TPropertyTable& T = Fn();
    if (T.Type != Expected) throw std::logic_error("property table " + T.ClassName + " used for another class");
    return T;
}

// Writes one property under its own name; a Set or Object property gets a child node of that name,
// created when missing.
void WriteProperty(const void* Object, const TPublishedProperty& P, TPropertyStore& Store) {
    switch (P.Kind) {
        case TPropertyKind::Boolean: Store.WriteText(P.Name, BooleanText(P.GetOrdinal(Object) != 0)); break;
        case TPropertyKind::Integer:
        case TPropertyKind::Char:
        case TPropertyKind::ColorWord:
            // The ordinal is cut to 32 bits, so a UInt32 value 0xFFFFFFFF is stored as -1; reading
            // -1 back through SetOrdinal's cast to uint32 gives 0xFFFFFFFF again.
            Store.WriteInteger(P.Name, static_cast<std::int32_t>(P.GetOrdinal(Object)));
            break;
        // Decimal text, because WriteInteger takes only 32 bits.
        case TPropertyKind::Int64: Store.WriteText(P.Name, std::to_string(P.GetOrdinal(Object))); break;
        case TPropertyKind::Enumeration: {
            const std::int64_t V = P.GetOrdinal(Object);
            if (V >= 0 && V < static_cast<std::int64_t>(P.Names.size()))
                Store.WriteText(P.Name, P.Names[static_cast<std::size_t>(V)]);
            else  // never held by the model's setters; kept readable
                Store.WriteText(P.Name, std::to_string(V));
            break;
        }
        case TPropertyKind::Color: {
            const auto V = static_cast<std::uint32_t>(P.GetOrdinal(Object));
            // A colour found in the identifier table is written by name; any other value goes out
            // as its 32-bit number.
            if (auto Ident = ColorIdent(V))
                Store.WriteText(P.Name, *Ident);
            else
                Store.WriteInteger(P.Name, static_cast<std::int32_t>(V));
            break;
        }
        case TPropertyKind::Charset: {
            const auto V = static_cast<std::uint8_t>(P.GetOrdinal(Object));
            if (auto Ident = CharsetIdent(V))
                Store.WriteText(P.Name, *Ident);
            else
                Store.WriteInteger(P.Name, V);
            break;
        }
        // Finite doubles fit the extended form exactly, so writing then reading returns the same
        // value.
        case TPropertyKind::Float: Store.WriteText(P.Name, ExtendedHex(P.GetFloat(Object))); break;
        case TPropertyKind::AnsiString:
        case TPropertyKind::WideString: Store.WriteText(P.Name, P.GetString(Object)); break;
        case TPropertyKind::Set: {
            const auto Bits = static_cast<std::uint64_t>(P.GetOrdinal(Object));
            auto Child = Store.Child(P.Name, true);
            // Every member name is written, TRUE or FALSE for bit i, so the child always lists the
            // whole set; bits at or above Names.size() are not written.
            for (std::size_t i = 0; i < P.Names.size(); ++i) Child->WriteText(P.Names[i], BooleanText((Bits >> i) & 1));
            break;
        }
        case TPropertyKind::Object: {
            const TPropertyTable& T = CheckedTable(P.ObjectTable, P.ObjectType);
            auto Child = Store.Child(P.Name, true);
            // GetObject takes a non-const pointer, hence the const_cast; the owned object is
            // written in place into its child.
            WriteProperties(P.GetObject(const_cast<void*>(Object)), T, *Child);
            break;
        }
    }
}

// A 32-bit number, or -1 when the text is not one.
std::int64_t IntegerOrMinusOne(const std::string& Text) { return ParseInt32(Text).value_or(-1); }

// A missing value or child leaves the property untouched. Unreadable Boolean, Int64, Enumeration,
// Float and set-member texts throw. Integer, Char, Color, ColorWord and Charset texts that are no
// 32-bit number become -1.
void ReadProperty(void* Object, const TPublishedProperty& P, TPropertyStore& Store, const std::string& Path) {
    const std::string Here = ChildPath(Path, P.Name);
    if (P.Kind == TPropertyKind::Set || P.Kind == TPropertyKind::Object) {
        auto Child = Store.Child(P.Name, false);
        if (!Child) return;
        if (P.Kind == TPropertyKind::Object) {
            ReadProperties(P.GetObject(Object), CheckedTable(P.ObjectTable, P.ObjectType), *Child, Here);
            return;
        }
        // Starts from the current bits, so members absent from the child keep their value; e.g.
        // bits 0b101 with only member 1 stored as TRUE give 0b111.
        auto Bits = static_cast<std::uint64_t>(P.GetOrdinal(Object));
        for (std::size_t i = 0; i < P.Names.size(); ++i) {
            const auto Text = Child->ReadText(P.Names[i]);
            if (!Text) continue;
            const auto On = ParseBoolean(*Text);
            if (!On) BadValue(ChildPath(Here, P.Names[i]), *Text, "a Boolean value");
            Bits = *On ? Bits | (std::uint64_t{1} << i) : Bits & ~(std::uint64_t{1} << i);
        }
        P.SetOrdinal(Object, static_cast<std::int64_t>(Bits));
        return;
    }
    const auto Text = Store.ReadText(P.Name);
    if (!Text) return;
    switch (P.Kind) {
        case TPropertyKind::Boolean: {
            const auto On = ParseBoolean(*Text);
            if (!On) BadValue(Here, *Text, "a Boolean value");
            P.SetOrdinal(Object, *On ? 1 : 0);
            break;
        }
        case TPropertyKind::Integer:
        // Text that is no 32-bit number becomes -1, which SetOrdinal then wraps into the setter's
        // type (0xFF for a uint8 Char).
        case TPropertyKind::Char: P.SetOrdinal(Object, IntegerOrMinusOne(*Text)); break;
        case TPropertyKind::Int64: {
            const auto V = ParseInt64(*Text);
            if (!V) BadValue(Here, *Text, "a number");
            P.SetOrdinal(Object, *V);
            break;
        }
        case TPropertyKind::Enumeration: {
            // Names are compared without regard to ASCII case and the first match wins; the
            // ordinal set is the name's position in Names.
            for (std::size_t i = 0; i < P.Names.size(); ++i)
                if (SameAsciiText(*Text, P.Names[i])) {
                    P.SetOrdinal(Object, static_cast<std::int64_t>(i));
                    return;
                }
            BadValue(Here, *Text, "a value of this setting");
        }
        case TPropertyKind::Color:
        case TPropertyKind::ColorWord:
            // Both kinds try an identifier first and fall back to a number, so a ColorWord still
            // reads an identifier although it is always written as a number.
            if (auto C = IdentColor(*Text))
                P.SetOrdinal(Object, *C);
            else
                P.SetOrdinal(Object, IntegerOrMinusOne(*Text));
            break;
        case TPropertyKind::Charset:
            if (auto C = IdentCharset(*Text))
                P.SetOrdinal(Object, *C);
            else
                P.SetOrdinal(Object, IntegerOrMinusOne(*Text));
            break;
        case TPropertyKind::Float: {
            // Any 20-character hexadecimal text is taken as the extended form first, so the
            // decimal fallback only sees other texts.
            auto V = ParseExtendedHex(*Text);
            if (!V) {
                // A decimal number typed by hand is taken too (C locale).
                double D = 0;
                const auto [End, Ec] = std::from_chars(Text->data(), Text->data() + Text->size(), D);
                // The whole text must be consumed: "1.5" is taken, while "1.5x" and an empty text
                // are not.
                if (!Text->empty() && Ec == std::errc() && End == Text->data() + Text->size()) V = D;
            }
            const double Limit =
                P.SinglePrecision ? std::numeric_limits<float>::max() : std::numeric_limits<double>::max();
            // NaN, infinities and magnitudes the stored type cannot hold are refused before the
            // setter runs; for a float property 1e39 is refused although a double holds it.
            if (!V || !std::isfinite(*V) || std::fabs(*V) > Limit)
                BadValue(Here, *Text, "a finite floating-point value");
            P.SetFloat(Object, *V);
            break;
        }
        case TPropertyKind::AnsiString:
        case TPropertyKind::WideString: P.SetString(Object, *Text); break;
        case TPropertyKind::Set:
        case TPropertyKind::Object: break;
    }
}

}  // namespace

// Linear scan in declaration order, so the first name that matches without regard to ASCII case is
// returned.
const TPublishedProperty* TPropertyTable::Find(std::string_view Name) const {
    for (const auto& P : Properties)
        if (SameAsciiText(P.Name, Name)) return &P;
    return nullptr;
}

// For a collection, the item table is checked once; then "Count" and one Item<n> child per item
// are written, each item recursively, before the table's own properties.
void WriteProperties(const void* Object, const TPropertyTable& Table, TPropertyStore& Store) {
    if (Table.Collection) {
        const TCollectionAccess& C = *Table.Collection;
        const TPropertyTable& ItemTable = CheckedTable(C.ItemTable, C.ItemType);
        const int Count = C.Count(Object);
        Store.WriteInteger("Count", Count);
        for (int i = 0; i < Count; ++i) {
            auto Child = Store.Child("Item" + std::to_string(i), true);
            WriteProperties(C.Item(const_cast<void*>(Object), i), ItemTable, *Child);
        }
    }
    for (const auto& P : Table.Properties) WriteProperty(Object, P, Store);
}

// Path prefixes every error message; each nested object or item extends it with its own name.
void ReadProperties(void* Object, const TPropertyTable& Table, TPropertyStore& Store, const std::string& Path) {
    if (!Table.Collection) {
        for (const auto& P : Table.Properties) ReadProperty(Object, P, Store, Path);
        return;
    }
    const TCollectionAccess& C = *Table.Collection;
    const TPropertyTable& ItemTable = CheckedTable(C.ItemTable, C.ItemType);
    const auto CountText = Store.ReadText("Count");
    if (!CountText) return;  // a collection without a count stays as it is
    // Count text that is no 32-bit number becomes -1: it passes the size check, the collection is
    // still cleared, and no items are added.
    const std::int64_t Count = IntegerOrMinusOne(*CountText);
    // Every item has its element: a count beyond what the node holds is damage, and
    // believing it would make millions of empty items.
    if (Count > static_cast<std::int64_t>(Store.EntryCount()))
        throw EPropertyStoreError(
            orv::Format("%s: the count %s is larger than the number of entries (%d)",
                        {ChildPath(Path, "Count"), Quoted(*CountText), static_cast<std::int64_t>(Store.EntryCount())}));
    // Clearing follows the count check, so a store rejected there leaves the existing items
    // intact; the collection's own properties are read between clearing and adding items.
    C.Clear(Object);
    for (const auto& P : Table.Properties) ReadProperty(Object, P, Store, Path);
    for (std::int64_t i = 0; i < Count; ++i) {
        // Each counted item is added with its defaults even when its Item<n> child is missing;
        // only a child that exists is read into it.
        void* Item = C.Add(Object);
        const std::string Name = "Item" + std::to_string(i);
        if (auto Child = Store.Child(Name, false)) ReadProperties(Item, ItemTable, *Child, ChildPath(Path, Name));
    }
}

// --- Value forms ---

std::string_view BooleanText(bool Value) { return Value ? "TRUE" : "FALSE"; }

// Matched through SameAsciiText, so "yes" and "n" count, while "1" and "0" do not.
std::optional<bool> ParseBoolean(std::string_view Text) {
    for (std::string_view T : {"TRUE", "YES", "Y"})
        if (SameAsciiText(Text, T)) return true;
    for (std::string_view F : {"FALSE", "NO", "N"})
        if (SameAsciiText(Text, F)) return false;
    return std::nullopt;
}

std::optional<std::int32_t> ParseInt32(std::string_view Text) { return ParseDecimal<std::int32_t>(Text); }
std::optional<std::int64_t> ParseInt64(std::string_view Text) { return ParseDecimal<std::int64_t>(Text); }

// The 52-bit fraction moves to the top of a 64-bit mantissa under an explicit integer bit, and the
// exponent is rebased from bias 1023 to 16383. A zero of either sign leaves mantissa and exponent
// 0 and keeps only the sign bit.
std::array<std::uint8_t, 10> DoubleToExtended(double Value) {
    const auto Bits = std::bit_cast<std::uint64_t>(Value);
    const bool Negative = (Bits >> 63) != 0;
    const int Exponent = static_cast<int>((Bits >> 52) & 0x7FF);
    const std::uint64_t Fraction = Bits & ((std::uint64_t{1} << 52) - 1);
    std::uint64_t Mantissa = 0;
    std::uint32_t SignExponent = 0;
    if (Exponent == 0x7FF) {  // infinity (fraction 0) or NaN (its payload kept)
        SignExponent = 0x7FFF;
        Mantissa = (std::uint64_t{1} << 63) | (Fraction << 11);
    } else if (Exponent != 0) {
        // E.g. 2.0 has exponent 1024, giving 1024 - 1023 + 16383 = 16384 (0x4000) with mantissa
        // 0x8000000000000000.
        SignExponent = static_cast<std::uint32_t>(Exponent - 1023 + 16383);
        Mantissa = (std::uint64_t{1} << 63) | (Fraction << 11);
    } else if (Fraction != 0) {
        // A subnormal double is Fraction * 2^-1074: normal in the wider exponent range.
        const int Shift = std::countl_zero(Fraction);
        Mantissa = Fraction << Shift;
        // The shift moves the top set bit of the fraction to bit 63, and the exponent drops by the
        // same amount so Mantissa * 2^(E - 16383 - 63) still equals Fraction * 2^-1074; for the
        // smallest subnormal, Fraction 1, Shift is 63 and E is 16383 - 1074.
        SignExponent = static_cast<std::uint32_t>(16383 + 63 - 1074 - Shift);
    }
    if (Negative) SignExponent |= 0x8000;
    std::array<std::uint8_t, 10> Out{};
    // Mantissa bytes go out lowest first, then the sign/exponent word, low byte then high byte.
    for (int i = 0; i < 8; ++i) Out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(Mantissa >> (8 * i));
    Out[8] = static_cast<std::uint8_t>(SignExponent);
    Out[9] = static_cast<std::uint8_t>(SignExponent >> 8);
    return Out;
}

// Reverses DoubleToExtended's byte layout, rebuilding the mantissa from byte 7 down to byte 0.
double ExtendedToDouble(const std::array<std::uint8_t, 10>& Bytes) {
    std::uint64_t Mantissa = 0;
    for (int i = 7; i >= 0; --i) Mantissa = (Mantissa << 8) | Bytes[static_cast<std::size_t>(i)];
    const std::uint32_t SignExponent = Bytes[8] | (static_cast<std::uint32_t>(Bytes[9]) << 8);
    const bool Negative = (SignExponent & 0x8000) != 0;
    const int Exponent = static_cast<int>(SignExponent & 0x7FFF);
    double V;
    // Mantissa << 1 drops the integer bit, so infinity is recognised whether or not that bit is
    // set; every other all-ones exponent becomes a quiet NaN and loses its payload.
    if (Exponent == 0x7FFF)
        V = (Mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    else if (Mantissa == 0)
        V = 0.0;
    else  // the value the bits stand for, also for forms without the integer bit
        V = std::ldexp(static_cast<double>(Mantissa), Exponent - 16383 - 63);
    // Applying the sign last makes the zero case return -0.0 when the sign bit is set.
    return Negative ? -V : V;
}

// Two digits per byte, high nibble first, in DoubleToExtended's byte order, so the mantissa's
// lowest byte leads the text.
std::string ExtendedHex(double Value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string Out;
    for (std::uint8_t B : DoubleToExtended(Value)) {
        Out += Digits[B >> 4];
        Out += Digits[B & 15];
    }
    return Out;
}

// from_chars in base 16 also takes lower-case digits; each two-character slice must be wholly
// consumed, so a sign or space inside it fails.
std::optional<double> ParseExtendedHex(std::string_view Text) {
    if (Text.size() != 20) return std::nullopt;
    std::array<std::uint8_t, 10> Bytes{};
    for (std::size_t i = 0; i < 10; ++i) {
        const auto [End, Ec] = std::from_chars(Text.data() + 2 * i, Text.data() + 2 * i + 2, Bytes[i], 16);
        if (Ec != std::errc() || End != Text.data() + 2 * i + 2) return std::nullopt;
    }
    return ExtendedToDouble(Bytes);
}

}  // namespace orv
