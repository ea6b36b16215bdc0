object CounterForm: TCounterForm
  Caption = 'Counter'
  ClientHeight = 100
  ClientWidth = 150
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  object Display: TEdit
    Left = 10
    Top = 68
    Width = 130
    Height = 21
    ReadOnly = True
    Text = '0'
  end
  object Minus: TKalotButton
    Left = 18
    Top = 10
    Width = 48
    Height = 48
    BevelOuter = kbLowered
    BevelWidth = 2
    Caption = '-'
    ColorBright = clYellow
    ColorDark = clMaroon
    OnClick = MinusClick
  end
  object Plus: TKalotButton
    Left = 84
    Top = 10
    Width = 48
    Height = 48
    BevelOuter = kbLowered
    BevelWidth = 2
    Caption = '+'
    ColorBright = clLime
    ColorDark = clGreen
    OnClick = PlusClick
  end
end
