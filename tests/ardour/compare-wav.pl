#!/usr/bin/perl
# Compares two 32-bit float WAV files sample by sample: prints the frame count, the first frame
# that differs by more than the tolerance, the largest difference and the residual (the energy
# of the difference relative to the second file's) in dB.
# Usage: compare-wav.pl [--frames N] A.wav B.wav [TOLERANCE]   (--frames: only the first N frames)
#        compare-wav.pl --first-sound A.wav   prints the first frame louder than -80 dB
#        compare-wav.pl --window-levels A.wav B.wav   the largest and the median level difference
#                                                    of the two in 100 ms windows (both sounding)
use strict;
use warnings;

sub samples {
    my ($path) = @_;
    open (my $in, '<:raw', $path) or die "cannot read $path\n";
    local $/;
    my $bytes = <$in>;
    my $at = 12;
    my ($channels, $format, $bits);
    while ($at + 8 <= length $bytes) {
        my ($id, $size) = unpack ('a4 V', substr ($bytes, $at, 8));
        if ($id eq 'fmt ') { ($format, $channels) = unpack ('v v', substr ($bytes, $at + 8, 4)); $bits = unpack ('v', substr ($bytes, $at + 22, 2)); }
        if ($id eq 'data') {
            die "$path is not 32-bit float\n" unless ($format == 3 || $format == 65534) && $bits == 32;
            return ($channels, [ unpack ('f<*', substr ($bytes, $at + 8, $size)) ]);
        }
        $at += 8 + $size + ($size & 1);
    }
    die "$path has no audio\n";
}

sub sample_rate {
    my ($path) = @_;
    open (my $in, '<:raw', $path) or die "cannot read $path\n";
    local $/;
    my $bytes = <$in>;
    for (my $at = 12; $at + 8 <= length $bytes;) {
        my ($id, $size) = unpack ('a4 V', substr ($bytes, $at, 8));
        return unpack ('V', substr ($bytes, $at + 12, 4)) if $id eq 'fmt ';
        $at += 8 + $size + ($size & 1);
    }
    die "$path has no format\n";
}

if ($ARGV[0] eq '--first-sound') {
    my ($channels, $samples) = samples ($ARGV[1]);
    for my $i (0 .. $#$samples) {
        if (abs ($samples->[$i]) > 1e-4) { print int ($i / $channels), "\n"; exit 0; }
    }
    print "-1\n";
    exit 0;
}

if ($ARGV[0] eq '--window-levels') {
    my ($channels, $x) = samples ($ARGV[1]);
    my (undef, $y) = samples ($ARGV[2]);
    my $rate = sample_rate ($ARGV[1]);
    my $n = @$x < @$y ? @$x : @$y;
    my $window = int ($rate / 10) * $channels;
    my @differences;
    for (my $start = 0; $start + $window <= $n; $start += $window) {
        my ($ex, $ey) = (0, 0);
        for my $i ($start .. $start + $window - 1) { $ex += $x->[$i] ** 2; $ey += $y->[$i] ** 2; }
        push @differences, abs (10 * log ($ex / $ey) / log (10)) if $ex > 1e-6 * $window && $ey > 1e-6 * $window;
    }
    @differences = sort { $a <=> $b } @differences;
    printf "windows %d largest-db %.2f median-db %.2f\n", scalar @differences, $differences[-1] // 0,
        $differences[int (@differences / 2)] // 0;
    exit 0;
}

my $frames;
(undef, $frames) = splice (@ARGV, 0, 2) if $ARGV[0] eq '--frames';
my ($a, $b, $tolerance) = (@ARGV, 0);
my ($channelsA, $x) = samples ($a);
my ($channelsB, $y) = samples ($b);
die "different channel counts\n" if $channelsA != $channelsB;
my $n = @$x < @$y ? @$x : @$y;
$n = $frames * $channelsA if defined $frames && $frames * $channelsA < $n;
my ($first, $largest, $difference, $energy) = (-1, 0, 0, 0);
for my $i (0 .. $n - 1) {
    my $d = abs ($x->[$i] - $y->[$i]);
    $first = int ($i / $channelsA) if $first < 0 && $d > $tolerance;
    $largest = $d if $d > $largest;
    $difference += $d * $d;
    $energy += $y->[$i] * $y->[$i];
}
my $residual = $difference == 0 ? '-inf' : sprintf ('%.1f', 10 * log ($difference / ($energy || 1e-30)) / log (10));
printf "frames %d %d first-difference %d largest %.3g residual-db %s\n", @$x / $channelsA, @$y / $channelsB, $first, $largest, $residual;
