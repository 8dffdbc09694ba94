#!/usr/bin/perl
# Compares two 32-bit float WAV files sample by sample: prints the frame count, the first frame
# that differs by more than the tolerance, the largest difference and the residual (the energy
# of the difference relative to the second file's) in dB.
# Usage: compare-wav.pl A.wav B.wav [TOLERANCE]
#        compare-wav.pl --first-sound A.wav   prints the first frame louder than -80 dB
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

if ($ARGV[0] eq '--first-sound') {
    my ($channels, $samples) = samples ($ARGV[1]);
    for my $i (0 .. $#$samples) {
        if (abs ($samples->[$i]) > 1e-4) { print int ($i / $channels), "\n"; exit 0; }
    }
    print "-1\n";
    exit 0;
}

my ($a, $b, $tolerance) = (@ARGV, 0);
my ($channelsA, $x) = samples ($a);
my ($channelsB, $y) = samples ($b);
die "different channel counts\n" if $channelsA != $channelsB;
my $n = @$x < @$y ? @$x : @$y;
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
