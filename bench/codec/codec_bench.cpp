// Throughput of the codec (EncodeKey, EncodeToHex, DecodeFromHex) on 188
// bytes (the longest identity record) and 4 KiB, beside memcpy of
// the same size (the limit) and the hexadecimal codecs that a C++ program
// would otherwise pick: Boost's hex/unhex, OpenSSL's OPENSSL_buf2hexstr /
// OPENSSL_hexstr2buf, and a plain snprintf("%02X") loop. Throughput counts
// the binary bytes (the input of an encoder, the output of a decoder), so
// that every row of one size is comparable.
//
// Before timing, each benchmark checks that its codec agrees with the
// library (OpenSSL's text, which separates bytes with ':', against the
// library's with the separators added), and reports an error if not.
#include <benchmark/benchmark.h>
#include <boost/algorithm/hex.hpp>
#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "hwid.h"

namespace {

const char Key[] = "HWIDSCRAMBLEKEY7XQZ";

std::string RandomBytes(std::size_t Length)
{
    std::mt19937 Random(static_cast<unsigned>(Length));
    std::uniform_int_distribution<int> Byte(0, 255);
    std::string Data(Length, '\0');
    for (char& c : Data)
        c = static_cast<char>(Byte(Random));
    return Data;
}

std::size_t Size(const benchmark::State& State)
{
    return static_cast<std::size_t>(State.range(0));
}

void CountBytes(benchmark::State& State)
{
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * State.range(0));
}

std::string WithColons(const std::string& Hex)
{
    std::string Text;
    for (std::size_t i = 0; i < Hex.size(); i += 2) {
        if (i != 0)
            Text += ':';
        Text.append(Hex, i, 2);
    }
    return Text;
}

// Between buffers aligned to a cache line: on some processors glibc's
// memcpy is many times slower when the destination is not.
void Memcpy(benchmark::State& State)
{
    const std::string Data = RandomBytes(Size(State));
    const std::size_t Rounded = (Data.size() + 63) / 64 * 64;
    std::unique_ptr<char, decltype(&std::free)> From(static_cast<char*>(std::aligned_alloc(64, Rounded)), std::free);
    std::unique_ptr<char, decltype(&std::free)> To(static_cast<char*>(std::aligned_alloc(64, Rounded)), std::free);
    if (!From || !To) {
        State.SkipWithError("no memory");
        return;
    }
    std::memcpy(From.get(), Data.data(), Data.size());
    for (auto _ : State) {
        std::memcpy(To.get(), From.get(), Data.size());
        benchmark::DoNotOptimize(To.get());
        benchmark::ClobberMemory();
    }
    if (std::memcmp(To.get(), Data.data(), Data.size()) != 0)
        State.SkipWithError("memcpy copied something else");
    CountBytes(State);
}

// A new string of the given size, filled and released: what any codec that
// returns a fresh string spends on its result alone.
void NewString(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(std::string(Size(State), '\0'));
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * State.range(0));
}

void EncodeKeyOurs(benchmark::State& State)
{
    const std::string Data = RandomBytes(Size(State));
    const std::string sKey(Key);
    for (auto _ : State)
        benchmark::DoNotOptimize(EncodeKey(Data, sKey));
    if (DecodeKey(EncodeKey(Data, sKey), sKey) != Data)
        State.SkipWithError("EncodeKey does not reverse itself");
    CountBytes(State);
}

void EncodeToHexOurs(benchmark::State& State)
{
    const std::string Data = RandomBytes(Size(State));
    for (auto _ : State)
        benchmark::DoNotOptimize(EncodeToHex(Data));
    if (DecodeFromHex(EncodeToHex(Data)) != Data)
        State.SkipWithError("EncodeToHex does not round-trip");
    CountBytes(State);
}

void EncodeToHexBoost(benchmark::State& State)
{
    const std::string Data = RandomBytes(Size(State));
    for (auto _ : State)
        benchmark::DoNotOptimize(boost::algorithm::hex(Data));
    if (boost::algorithm::hex(Data) != EncodeToHex(Data))
        State.SkipWithError("boost::algorithm::hex differs from EncodeToHex");
    CountBytes(State);
}

void EncodeToHexOpenSsl(benchmark::State& State)
{
    const std::string Data = RandomBytes(Size(State));
    const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(Data.data());
    for (auto _ : State) {
        char* Text = OPENSSL_buf2hexstr(Bytes, static_cast<long>(Data.size()));
        benchmark::DoNotOptimize(Text);
        OPENSSL_free(Text);
    }
    char* Text = OPENSSL_buf2hexstr(Bytes, static_cast<long>(Data.size()));
    if (Text == nullptr || Text != WithColons(EncodeToHex(Data)))
        State.SkipWithError("OPENSSL_buf2hexstr differs from EncodeToHex");
    OPENSSL_free(Text);
    CountBytes(State);
}

std::string SnprintfHex(const std::string& Data)
{
    // snprintf writes a terminating zero after each pair: one byte of room.
    std::string Text(2 * Data.size() + 1, '\0');
    for (std::size_t i = 0; i < Data.size(); ++i)
        std::snprintf(&Text[2 * i], 3, "%02X", static_cast<unsigned char>(Data[i]));
    Text.resize(2 * Data.size());
    return Text;
}

void EncodeToHexSnprintf(benchmark::State& State)
{
    const std::string Data = RandomBytes(Size(State));
    for (auto _ : State)
        benchmark::DoNotOptimize(SnprintfHex(Data));
    if (SnprintfHex(Data) != EncodeToHex(Data))
        State.SkipWithError("the snprintf loop differs from EncodeToHex");
    CountBytes(State);
}

void DecodeFromHexOurs(benchmark::State& State)
{
    const std::string Data = RandomBytes(Size(State));
    const std::string Text = EncodeToHex(Data);
    for (auto _ : State)
        benchmark::DoNotOptimize(DecodeFromHex(Text));
    if (DecodeFromHex(Text) != Data)
        State.SkipWithError("DecodeFromHex does not round-trip");
    CountBytes(State);
}

void DecodeFromHexBoost(benchmark::State& State)
{
    const std::string Data = RandomBytes(Size(State));
    const std::string Text = EncodeToHex(Data);
    for (auto _ : State)
        benchmark::DoNotOptimize(boost::algorithm::unhex(Text));
    if (boost::algorithm::unhex(Text) != Data)
        State.SkipWithError("boost::algorithm::unhex differs from DecodeFromHex");
    CountBytes(State);
}

void DecodeFromHexOpenSsl(benchmark::State& State)
{
    const std::string Data = RandomBytes(Size(State));
    const std::string Text = EncodeToHex(Data);
    long Length = 0;
    for (auto _ : State) {
        unsigned char* Bytes = OPENSSL_hexstr2buf(Text.c_str(), &Length);
        benchmark::DoNotOptimize(Bytes);
        OPENSSL_free(Bytes);
    }
    unsigned char* Bytes = OPENSSL_hexstr2buf(Text.c_str(), &Length);
    if (Bytes == nullptr || std::string(reinterpret_cast<char*>(Bytes), static_cast<std::size_t>(Length)) != Data)
        State.SkipWithError("OPENSSL_hexstr2buf differs from DecodeFromHex");
    OPENSSL_free(Bytes);
    CountBytes(State);
}

void Sizes(benchmark::internal::Benchmark* Benchmark)
{
    Benchmark->Arg(188)->Arg(4 << 10);
}

}

BENCHMARK(Memcpy)->Apply(Sizes);
// The result sizes of the cases: 1x for EncodeKey and DecodeFromHex, 2x for EncodeToHex.
BENCHMARK(NewString)->Apply(Sizes)->Arg(2 * 188)->Arg(8 << 10);
BENCHMARK(EncodeKeyOurs)->Apply(Sizes);
BENCHMARK(EncodeToHexOurs)->Apply(Sizes);
BENCHMARK(EncodeToHexBoost)->Apply(Sizes);
BENCHMARK(EncodeToHexOpenSsl)->Apply(Sizes);
BENCHMARK(EncodeToHexSnprintf)->Apply(Sizes);
BENCHMARK(DecodeFromHexOurs)->Apply(Sizes);
BENCHMARK(DecodeFromHexBoost)->Apply(Sizes);
BENCHMARK(DecodeFromHexOpenSsl)->Apply(Sizes);

BENCHMARK_MAIN();
