#!/usr/bin/perl
# Mends the plug-in description that JUCE 7's LV2 wrapper writes (dsp.ttl), in place.
#
# Choice values: the wrapper writes the values of a choice parameter's labels normalised (0 to 1)
# while it declares the parameter, and reads patch messages, in plain units (0 to the last index).
# A host offering those labels would then send the wrong effect. A choice's plain value is its
# index, so each list of scale points is renumbered 0, 1, 2... in the order JUCE wrote it.
#
# Licence: the wrapper states none, so hosts and plug-in browsers would show none; the given
# licence is declared after the plug-in's name.
#
# Usage: mend-lv2-description.pl path/to/dsp.ttl LICENCE-URI
use strict;
use warnings;

my ($path, $licence) = @ARGV;
die "usage: $0 dsp.ttl LICENCE-URI\n" unless defined $licence;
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

unless ($text =~ /doap:license/)
{
    $text =~ s{^([ \t]*)(doap:name\s+"[^"]*"[ \t]*;\n)}{$1$2$1doap:license <$licence> ;\n}m
        or die "no doap:name in $path\n";
}

open (my $out, '>', "$path.tmp") or die "cannot write $path.tmp: $!\n";
print $out $text;
close ($out) or die "cannot write $path.tmp: $!\n";
rename ("$path.tmp", $path) or die "cannot replace $path: $!\n";
