#!/usr/bin/perl
# Writes the applier's icon: one 32 x 32 image in the 16 standard colours, drawn below as text.
# Usage: patch-icon.pl OUTPUT.ico
use strict;
use warnings;

# A page with lines of text and a turned corner; a green arrow brings the update down into it.
# Each letter is a colour of the palette below; "." is transparent.
my @picture = (
  '................................',
  '...KKKKKKKKKKKKKKKKK............',
  '...KWWWWWWWWWWWWWWWKK...........',
  '...KWWWWWWWWWWWWWWWKSK..........',
  '...KWWNNNNNNNNNNWWWKWSK.........',
  '...KWWWWWWWWWWWWWWWKWWSK........',
  '...KWWNNNNNNNNWWWWWKKKKKK.......',
  '...KWWWWWWWWWWWWWWWWWWWWK.......',
  '...KWWNNNNNNNNNNNNNWWWWWK.......',
  '...KWWWWWWWWWWWWWWWWWWWWK.......',
  '...KWWNNNNNNNNNNWWWWWWWWK.......',
  '...KWWWWWWWWWWWWWWWWWWWWK.......',
  '...KWWNNNNNNNNNNNNWWWWWWK.......',
  '...KWWWWWWWWWWWWWWWWWWWWK.......',
  '...KWWNNNNNNNNNWWWWWKKKKKKKK....',
  '...KWWWWWWWWWWWWWWWWKGGGGGGK....',
  '...KWWNNNNNNNNNNNWWWKGLLLLGK....',
  '...KWWWWWWWWWWWWWWWWKGLLLLGK....',
  '...KWWNNNNNNNNWWWWWWKGLLLLGK....',
  '...KWWWWWWWWWWWWWWWWKGLLLLGK....',
  '...KWWNNNNNNNNNNNNKKKGLLLLGKKK..',
  '...KWWWWWWWWWWWWWWKGGGLLLLGGGK..',
  '...KWWNNNNNNNNNWWWWKGLLLLLLGK...',
  '...KWWWWWWWWWWWWWWWWKGLLLLGK....',
  '...KWWNNNNNNNNNNNWWWWKGLLGK.....',
  '...KWWWWWWWWWWWWWWWWWWKGGK......',
  '...KWWWWWWWWWWWWWWWWWWWKK.......',
  '...KSSSSSSSSSSSSSSSSSSSSK.......',
  '...KKKKKKKKKKKKKKKKKKKKKK.......',
  '................................',
  '................................',
  '................................',
);

# The 16 colours every display shows, in their usual order, as blue, green, red.
my @palette = (
  [0x00, 0x00, 0x00], [0x00, 0x00, 0x80], [0x00, 0x80, 0x00], [0x00, 0x80, 0x80],
  [0x80, 0x00, 0x00], [0x80, 0x00, 0x80], [0x80, 0x80, 0x00], [0xC0, 0xC0, 0xC0],
  [0x80, 0x80, 0x80], [0x00, 0x00, 0xFF], [0x00, 0xFF, 0x00], [0x00, 0xFF, 0xFF],
  [0xFF, 0x00, 0x00], [0xFF, 0x00, 0xFF], [0xFF, 0xFF, 0x00], [0xFF, 0xFF, 0xFF],
);
my %index = (K => 0, G => 2, N => 4, S => 7, L => 10, W => 15, '.' => 0);

die "usage: $0 OUTPUT.ico\n" unless @ARGV == 1;
die "the picture must be 32 rows\n" unless @picture == 32;

# Bitmaps are stored bottom row first: 4 bits per pixel for the colours, then 1 bit per pixel
# for the mask, where a set bit lets the background show through.
my ($colours, $mask) = ('', '');
for my $row (reverse @picture) {
  die "a row must be 32 letters: $row\n" unless length $row == 32;
  my @letters = split //, $row;
  for my $pixel (@letters) {
    die "unknown colour letter $pixel\n" unless exists $index{$pixel};
  }
  $colours .= pack 'C*', map { $index{$letters[2 * $_]} << 4 | $index{$letters[2 * $_ + 1]} } 0 .. 15;
  $mask .= pack 'B32', join '', map { $_ eq '.' ? 1 : 0 } @letters;
}

my $image = pack('VVVvvVVVVVV', 40, 32, 64, 1, 4, 0, length($colours) + length($mask), 0, 0, 16, 0)
  . join('', map { pack 'CCCC', @$_, 0 } @palette) . $colours . $mask;
my $file = pack('vvv', 0, 1, 1) . pack('CCCCvvVV', 32, 32, 16, 0, 1, 4, length $image, 22) . $image;

open my $out, '>:raw', $ARGV[0] or die "cannot write $ARGV[0]: $!\n";
print $out $file;
close $out or die "cannot write $ARGV[0]: $!\n";
