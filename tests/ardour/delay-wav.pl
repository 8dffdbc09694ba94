#!/usr/bin/perl
# Writes IN.wav (32-bit float) to OUT.wav delayed by FRAMES frames of silence (advanced, when
# FRAMES is negative), keeping its length.
# Usage: delay-wav.pl IN.wav OUT.wav FRAMES
use strict;
use warnings;

my ($in, $out, $frames) = @ARGV;
open (my $source, '<:raw', $in) or die "cannot read $in\n";
my $bytes = do { local $/; <$source> };
my $at = 12;
my $channels;
while ($at + 8 <= length $bytes) {
    my ($id, $size) = unpack ('a4 V', substr ($bytes, $at, 8));
    $channels = unpack ('v', substr ($bytes, $at + 10, 2)) if $id eq 'fmt ';
    if ($id eq 'data') {
        my $shift = abs ($frames) * $channels * 4;
        $shift = $size if $shift > $size;
        my $data = substr ($bytes, $at + 8, $size);
        substr ($bytes, $at + 8, $size) = $frames >= 0 ? ("\0" x $shift) . substr ($data, 0, $size - $shift)
                                                       : substr ($data, $shift) . ("\0" x $shift);
        open (my $target, '>:raw', $out) or die "cannot write $out\n";
        print $target $bytes;
        exit 0;
    }
    $at += 8 + $size + ($size & 1);
}
die "$in has no audio\n";
