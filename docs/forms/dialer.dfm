object Dialer: TForm
  Caption = 'Dialer'
  ClientHeight = 120
  ClientWidth = 200
  Color = clBtnFace
  Font.Name = 'Arial'
  Font.Height = -12
  object Number: TEdit
    Left = 8
    Top = 8
    Width = 120
    Height = 21
    Text = '555 0123'
  end
  object Dial: TKalotButton
    Left = 140
    Top = 6
    Width = 50
    Height = 50
    BevelWidth = 2
    Caption = 'Dial'
    ColorDark = clGreen
    ColorBright = clLime
    Font.Color = clWhite
    Font.Height = -12
    Font.Name = 'Arial'
    Font.Style = [fsBold]
  end
  object Options: TPanel
    Left = 8
    Top = 40
    Width = 120
    Height = 72
    BevelOuter = bvLowered
    object Speaker: TCheckBox
      Left = 6
      Top = 6
      Width = 108
      Height = 20
      Caption = 'Speaker'
      Checked = True
    end
    object Status: TLabel
      Left = 6
      Top = 40
      Width = 100
      Height = 15
      Caption = 'Ready'
    end
  end
  object Hang: TKalotButton
    Left = 140
    Top = 62
    Width = 50
    Height = 50
    BevelWidth = 2
    Caption = 'End'
    ColorDark = clMaroon
    ColorBright = clRed
    Font.Color = clWhite
    Font.Height = -12
    Font.Name = 'Arial'
    Font.Style = [fsBold]
  end
end
