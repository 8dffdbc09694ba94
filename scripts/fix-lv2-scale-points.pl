#!/usr/bin/perl
# JUCE 7's LV2 wrapper writes the values of a choice parameter's labels normalised (0 to 1) while
# it declares the parameter, and reads patch messages, in plain units (0 to the last index). A
# host offering those labels would then send the wrong effect. A choice's plain value is its
# index, so each list of scale points is renumbered 0, 1, 2... in the order JUCE wrote it.
# Usage: fix-lv2-scale-points.pl path/to/dsp.ttl
use strict;
use warnings;

my $path = shift or die "usage: $0 dsp.ttl\n";
local $/;
open (my $in, '<', $path) or die "cannot read $path: $!\n";
my $text = <$in>;
close ($in);

$text =~ s{(lv2:scalePoint\s.*?\]\s*\.)}{
    my $points = $1;
    my $index = 0;
    $points =~ s/(rdf:value\s+)[-+0-9.eE]+/$1 . $index++/ge;
    $points;
}gse;

open (my $out, '>', "$path.tmp") or die "cannot write $path.tmp: $!\n";
print $out $text;
close ($out) or die "cannot write $path.tmp: $!\n";
rename ("$path.tmp", $path) or die "cannot replace $path: $!\n";
