object Keypad: TForm
  Caption = 'Keypad'
  ClientHeight = 90
  ClientWidth = 160
  object Seven: TKalotButton
    Left = 10
    Top = 10
    Width = 25
    Height = 25
    Caption = '7'
    ColorDark = clNavy
  end
  object Wide: TKalotButton
    Left = 50
    Top = 10
    Width = 59
    Height = 25
    BevelInner = kbRaised
    BevelWidth = 2
    Caption = 'Clear'
    Font.Color = clWhite
  end
end
