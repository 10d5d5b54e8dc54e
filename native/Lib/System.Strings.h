// String utilities of the Kestrin library: the narrow string typedef and
// the delimited-word operations used to walk lists such as
// "/dev/hda;/dev/hdb;...".
#ifndef KESTRINLIB_SYSTEM_STRINGS_H
#define KESTRINLIB_SYSTEM_STRINGS_H

#include <string>

#include "KestrinLib.Config.h"

KESTRIN_NAMESPACE_BEGIN

typedef std::string AnsiString;

// Stateless helpers, called through a local instance; exported so that
// native code linking against the library shares one instantiation. Arguments are taken
// by value so that callers may pass temporaries and literals freely.
template <typename T>
class KESTRIN_EXPORT BasicStringUtils {
public:
    typedef std::basic_string<T> StringType;

    // Number of words separated by Delimiter: k delimiter occurrences make
    // k + 1 words, empty ones included. An empty delimiter never matches,
    // so the whole text is one word.
    int WordsCount(StringType Str, StringType Delimiter)
    {
        int Result = 1;
        if (Delimiter.empty())
            return Result;
        typename StringType::size_type SearchPos = 0;
        for (;;) {
            typename StringType::size_type Found = Str.find(Delimiter, SearchPos);
            if (Found == StringType::npos)
                return Result;
            SearchPos = Found + Delimiter.size();
            ++Result;
        }
    }

    // The word at position Pos (from 0), or an empty text when there is no
    // such word. With an empty delimiter the whole text is word 0.
    StringType ExtractWord(StringType Str, int Pos, StringType Delimiter)
    {
        if (Pos < 0)
            return StringType();
        if (Delimiter.empty())
            return Pos == 0 ? Str : StringType();

        const typename StringType::size_type Unset = StringType::npos;
        typename StringType::size_type Start = Pos == 0 ? 0 : Unset;
        typename StringType::size_type End = Unset;
        typename StringType::size_type SearchPos = 0;
        for (;;) {
            typename StringType::size_type Found = Str.find(Delimiter, SearchPos);
            if (Found == StringType::npos)
                break;
            --Pos;
            if (Pos == 0)
                Start = Found + Delimiter.size();
            if (Pos == -1) {
                End = Found;
                break;
            }
            SearchPos = Found + Delimiter.size();
        }
        if (Start == Unset)
            return StringType();
        return End == Unset ? Str.substr(Start) : Str.substr(Start, End - Start);
    }
};

typedef BasicStringUtils<char> AnsiStringUtils;

KESTRIN_NAMESPACE_END

#endif
